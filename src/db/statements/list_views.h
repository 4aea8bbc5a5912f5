// ListViews: the enquiry and document lists as a person narrows them: by
// status, principle, assigned user, customer, kind, dates and words, sorted
// by a column in either direction. The plain lists and their statements are
// untouched; a view is built from a fixed text per list with only the
// conditions that were asked for, every value bound as an argument and the
// sort taken from a fixed table of column names (never from the request).
// The count and the CSV export of a view use the same conditions
// (ViewCondition), so the pager and the file describe the rows on screen.
// No state of its own; shared by all request threads without locks.
//
//   EnquiryView view;
//   view.status_id = 3;
//   view.sort = "customer";
//   auto [rows, err] = views.Enquiries(ctx, view, 151, 0);
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "core/record.h"
#include "db/driver/dbtx.h"
#include "records/rows.h"

namespace kez {

// Dates are "YYYY-MM-DD" and inclusive; an empty text or a zero id is no
// condition. A sort key outside the list's table gives the list's own order.
struct EnquiryView {
  bool archived = false;
  std::string search;    // title, customer name or contact name holds it
  std::string customer;  // customer name holds it
  int32_t status_id = 0;
  int32_t principle_id = 0;
  int32_t user_id = 0;
  std::string from;
  std::string to;
  std::string sort;  // created, title, customer, principle, status, assigned
  bool descending = false;
};

struct DocumentView {
  std::string type;      // a document kind, as the type column holds it
  std::string search;    // reference, customer name or enquiry title holds it
  std::string customer;  // customer name holds it
  std::string from;
  std::string to;
  std::string sort;  // number, type, reference, created, customer, enquiry
  bool descending = false;
};

// A WHERE clause and ORDER BY with the arguments they bind. The arguments
// point into the condition's own storage: fill it in place, never copy it.
struct ViewCondition {
  std::string where;  // "" or "WHERE ...\n"
  std::string order;  // "ORDER BY ...\n"
  // When set, the FROM (with its joins) and ORDER BY that pick a page's ids
  // faster than the plain ones, in the same order as `order`.
  std::string page_from;
  std::string page_order;
  std::vector<FieldRef> args;
  std::deque<std::string> texts;
  std::deque<int32_t> numbers;

  ViewCondition() = default;
  ViewCondition(const ViewCondition&) = delete;
  ViewCondition& operator=(const ViewCondition&) = delete;

  void Add(std::string_view sql_condition);
  void BindText(std::string value);
  void BindNumber(int32_t value);
};

// The joins that a view's conditions and sort may name, after "FROM
// enquiries e" or "FROM documents d", so that an export selecting other
// columns stands on the same rows.
extern const std::string_view kEnquiryViewJoins;
extern const std::string_view kDocumentViewJoins;

// Whether the view looks for a part of a word in the rows' text: no index
// serves that, so its count stops past kCountBound rows (list_counts.h).
bool CountIsBounded(const EnquiryView& view);
bool CountIsBounded(const DocumentView& view);

void EnquiryCondition(const EnquiryView& view, ViewCondition* out);
void DocumentCondition(const DocumentView& view, ViewCondition* out);

class ListViews {
 public:
  explicit ListViews(DBTX& db) : db_(&db) {}

  Result<std::vector<ListArchivedEnquiriesRow>> Enquiries(const Context& ctx, const EnquiryView& view,
                                                          int32_t limit, int32_t offset) const;
  Result<int32_t> CountEnquiries(const Context& ctx, const EnquiryView& view) const;
  Result<std::vector<DocumentListRow>> Documents(const Context& ctx, const DocumentView& view, int32_t limit,
                                                 int32_t offset) const;
  Result<int32_t> CountDocuments(const Context& ctx, const DocumentView& view) const;

 private:
  DBTX* db_;
};

}  // namespace kez

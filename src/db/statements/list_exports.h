// ListExports: the rows of the enquiry, customer and document lists, whole
// and in list order, for download. Each export has the conditions and order
// of the list it stands beside and yields its rows through a cursor, which
// holds a database connection until it is closed: a caller reads it to the
// end before it waits on anything slow (a client). Every column comes back
// as text (NULL as invalid), dates formatted.
// Kept apart from Queries, whose catalogue is fixed; no state of its own,
// shared by all request threads without locks.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "core/context.h"
#include "core/error.h"
#include "db/driver/dbtx.h"
#include "db/statements/list_views.h"

namespace kez {

struct ExportColumn {
  std::string_view header;
  bool numeric = false;  // holds numbers only (ids, counts)
};

struct Export {
  std::span<const ExportColumn> columns;
  std::unique_ptr<Rows> rows;  // scan each row into columns.size() NullableStrings
  Error error;
};

class ListExports {
 public:
  explicit ListExports(DBTX& db) : db_(&db) {}

  // Active or archived enquiries, newest first (the enquiry list's order).
  Export Enquiries(const Context& ctx, bool archived) const;
  // The active enquiries that the enquiry search finds for `text`.
  Export SearchEnquiries(const Context& ctx, std::string_view text) const;
  // All customers by name, or those whose name or trading name holds `text`.
  Export Customers(const Context& ctx) const;
  Export SearchCustomers(const Context& ctx, std::string_view text) const;
  // All documents newest first, or those of one type.
  Export Documents(const Context& ctx) const;
  Export DocumentsByType(const Context& ctx, std::string_view type) const;
  // A narrowed or sorted view of a list (list_views.h), in the view's order,
  // with the same columns as the whole list's file.
  Export EnquiryViewRows(const Context& ctx, const EnquiryView& view) const;
  Export DocumentViewRows(const Context& ctx, const DocumentView& view) const;

 private:
  DBTX* db_;
};

}  // namespace kez

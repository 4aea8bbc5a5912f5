// SaleDesk: carries a sale from an enquiry through its documents. It makes a
// numbered quote for an enquiry, converts a document into the next kind
// (order acknowledgement, invoice, packing list, purchase orders), makes
// revisions, edits a draft's header, issues a document (which freezes it),
// adds and edits line items as the user typed them (priced by the one
// pricing unit), and reads a document's links and totals.
//
// Every write is one transaction: the document, its lines, its links, its
// number and the enquiry's counters are all stored or none are. Numbers come
// from document_series under a row lock, so they are unique and, because the
// counter moves only when the document is stored, without gaps.
//
// Failures come back as a Problem with a kind the caller maps to its answer
// (a 400 names the field in `field`); database messages are passed on in the
// message of kInternal. Immutable; shared by all request threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/timestamp.h"
#include "db/driver/dbtx.h"
#include "records/models.h"
#include "records/rows.h"
#include "records/sales.h"
#include "sales/figures.h"

namespace kez::sales {

struct Problem {
  enum class Kind { kNone, kInvalid, kNotFound, kConflict, kInternal };
  Kind kind = Kind::kNone;
  std::string field;  // for kInvalid: the input that was refused
  std::string message;
  int code = 0;  // for kInternal: the database's error number, if any
  bool ok() const { return kind == Kind::kNone; }
};

Problem Internal(const Error& err);
Problem Invalid(std::string field, std::string message);
Problem NotFound(std::string message);
Problem Conflict(std::string message);

template <class T>
struct Outcome {
  T value{};
  Problem problem;
};

// Run inside a save's transaction once the document is locked, before
// anything is written: a problem refuses the save. A page that edits a
// document or a line passes one that refuses a save over someone else's
// newer change.
using Unchanged = std::function<Problem(DBTX& tx)>;

// A line item as the user typed it.
struct LineInput {
  std::string title, description, item_number;  // item_number empty: the next one
  std::string quantity;                         // "25", "120 m", "1.5"
  std::string unit_price;                       // decimal text, "" for none
  std::string discount_percent, discount_amount;
  std::string text_price;  // "POA", "TBA"
  bool option = false;
  std::optional<int32_t> product_id;
  Unchanged unchanged;  // EditLine only; none: no check
};

// The header fields that a draft may change; absent members stay as they are.
struct HeaderInput {
  std::optional<std::string> reference, contact, bill_to, ship_to, shipping_details, comments,
      commercial_comments;
  std::optional<int32_t> customer_id;
  std::optional<bool> gst;
  Unchanged unchanged;  // none: no check
};

// A document made from the blank form: numbered from its series when no
// reference is given, linked to an enquiry (and its customer) when one is.
struct BlankInput {
  std::string type;
  std::string reference;  // empty: the next number of the series
  int32_t user_id = 0;
  int32_t revision = 0;
  std::optional<int32_t> enquiry_id;
  // A purchase order goes to a principle: required for that kind, which also
  // gets its purchase_orders row (its PDF needs one).
  std::optional<int32_t> principle_id;
  NullableString bill_to, ship_to, shipping_details;
};

// The kinds a document converts into.
struct ConvertInput {
  std::string type;  // "orderAck", "invoice", "packingList", "purchaseOrder"
  std::optional<int32_t> user_id;
  bool again = false;  // make another even though one was made from this document
};

// Where a document stands in its sale.
struct Links {
  SaleDocumentRow document;  // state NULL: unlinked
  std::optional<GetEnquiryRow> enquiry;
  std::optional<Customer> customer;
  std::optional<SaleDocumentRow> source;
  std::vector<SaleDocumentRow> derived;  // made from it, revisions included
};

// A document's figures worked out by the pricing unit.
struct DocumentTotals {
  bool gst = true;
  std::string gst_rate;  // "10.00"
  std::vector<LineFiguresRow> lines;
  MoneyTotals totals;
  bool stored_lines_agree = true;  // every stored line matches what pricing stores
};

struct DeskSettings {
  // The rate for a database whose settings page has not stored one yet.
  int64_t gst_rate_hundredths = 1000;  // 10.00 %
};

// A document that went out by e-mail: who sent it, to whom, and when.
struct SendingRecord {
  int32_t user_id = 0;
  std::string to, cc, subject;
  Timestamp sent_at;
};

class SaleDesk {
 public:
  SaleDesk(DBTX& db, DeskSettings settings) : db_(&db), settings_(settings) {}

  Outcome<int32_t> CreateQuote(const Context& ctx, int32_t enquiry_id, std::optional<int32_t> user_id) const;
  // A document of any kind from the blank form. A reference that another
  // document already carries is refused: it names the PDF file.
  Outcome<int32_t> CreateBlank(const Context& ctx, const BlankInput& in) const;
  // The ids of the documents made (several purchase orders, one per principle).
  Outcome<std::vector<int32_t>> Convert(const Context& ctx, int32_t document_id,
                                        const ConvertInput& in) const;
  Outcome<int32_t> Revise(const Context& ctx, int32_t document_id, std::optional<int32_t> user_id) const;
  Problem UpdateHeader(const Context& ctx, int32_t document_id, const HeaderInput& in) const;
  Problem Issue(const Context& ctx, int32_t document_id) const;
  // Records that the document was sent, in one transaction: its
  // email_sent_at and sender, one more e-mail on its enquiry's counter, a
  // row of its sending history, and, for a draft, its issue (what was sent
  // is frozen). An issued document may be sent again.
  Problem RecordSending(const Context& ctx, int32_t document_id, const SendingRecord& sending) const;

  Outcome<LineItem> AddLine(const Context& ctx, int32_t document_id, const LineInput& in) const;
  Outcome<LineItem> EditLine(const Context& ctx, int32_t document_id, int32_t line_id,
                             const LineInput& in) const;
  Problem DeleteLine(const Context& ctx, int32_t document_id, int32_t line_id) const;

  Outcome<Links> GetLinks(const Context& ctx, int32_t document_id) const;
  Outcome<DocumentTotals> Totals(const Context& ctx, int32_t document_id) const;

  const DeskSettings& settings() const { return settings_; }
  // The GST rate in force: the one stored on the settings page, else the
  // default of the settings.
  Outcome<int64_t> GstRate(const Context& ctx) const;

 private:
  DBTX* db_;
  DeskSettings settings_;
};

}  // namespace kez::sales

/*
 * Builds the statements behind ListExports and runs them, returning an Export that pairs a fixed
 * header list with the driver's rows and error. Enquiry and document statements are put together
 * at static initialisation from shared column texts, so the plain, searching, per-type and view
 * exports produce the same columns. Dates are formatted in SQL, so each file gets text rather than
 * timestamps. The view exports add the WHERE and ORDER text from EnquiryCondition or
 * DocumentCondition at call time.
 */
#include "db/statements/list_exports.h"

#include <array>
#include <string>

#include "db/statements/runner.h"

namespace kez {
namespace {

// The columns and joins of an enquiry export, one text for the plain and the
// searching statement so that both files always have the same columns.
constexpr std::string_view kEnquiryExportFrom = R"sql(SELECT e.id,
       DATE_FORMAT(e.created, '%Y-%m-%d %H:%i'),
       e.title,
       c.name,
       CONCAT_WS(' ', contact.first_name, contact.last_name),
       contact.email,
       p.name,
       s.name,
       CONCAT_WS(' ', u.first_name, u.last_name),
       DATE_FORMAT(e.submitted, '%Y-%m-%d %H:%i'),
       e.comments
FROM enquiries e
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
)sql";

// The export's columns without its joins, for a view that brings its own.
std::string_view EnquiryExportColumns() {
  // Cuts the shared text just before its first LEFT JOIN, keeping the column list and 'FROM
  // enquiries e'. If no LEFT JOIN were found, find would return npos and substr would keep the
  // whole text.
  return kEnquiryExportFrom.substr(0, kEnquiryExportFrom.find("LEFT JOIN"));
}

// The archived flag binds as 0 or 1. Each SQL piece ends in a newline, so the joined text stays
// valid. The name columns use CONCAT_WS, which skips NULL parts, so a contact with only a last
// name still shows it.
const std::string kExportEnquiries = std::string("-- name: ExportEnquiries :many\n") +
                                     std::string(kEnquiryExportFrom) +
                                     "WHERE e.archived = ?\nORDER BY e.id DESC\n";

// The conditions of the enquiry search, so that the file holds what the
// search showed.
const std::string kExportSearchEnquiries = std::string("-- name: ExportSearchEnquiries :many\n") +
                                           std::string(kEnquiryExportFrom) + R"sql(WHERE e.archived = 0
AND (
    e.title LIKE CONCAT('%', ?, '%') OR
    c.name LIKE CONCAT('%', ?, '%') OR
    CONCAT(contact.first_name, ' ', contact.last_name) LIKE CONCAT('%', ?, '%')
)
ORDER BY e.id DESC
)sql";

// Eleven headers, in the order of the eleven columns kEnquiryExportFrom selects. The second field
// is set only on ID here.
constexpr std::array<ExportColumn, 11> kEnquiryColumns{{{"ID", true},
                                                        {"Created"},
                                                        {"Title"},
                                                        {"Customer"},
                                                        {"Contact"},
                                                        {"Contact email"},
                                                        {"Principle"},
                                                        {"Status"},
                                                        {"Assigned to"},
                                                        {"Submitted"},
                                                        {"Comments"}}};

// Sorted by name, with id breaking ties, so equal names keep a fixed order. The created time is
// cut to a date.
constexpr std::string_view kExportCustomers = R"sql(-- name: ExportCustomers :many
SELECT id, name, trading_name, abn, payment_terms, url, DATE_FORMAT(created, '%Y-%m-%d')
FROM customers
ORDER BY name, id
)sql";

// The text binds twice, for name and for trading_name, as in CountSearchCustomers.
constexpr std::string_view kExportSearchCustomers = R"sql(-- name: ExportSearchCustomers :many
SELECT id, name, trading_name, abn, payment_terms, url, DATE_FORMAT(created, '%Y-%m-%d')
FROM customers
WHERE name LIKE CONCAT('%', ?, '%')
   OR trading_name LIKE CONCAT('%', ?, '%')
ORDER BY name, id
)sql";

// Seven headers for the seven customer columns, in the order they are selected.
constexpr std::array<ExportColumn, 7> kCustomerColumns{
    {{"ID", true}, {"Name"}, {"Trading name"}, {"ABN"}, {"Payment terms"}, {"Website"}, {"Customer since"}}};

// The columns of a document export, shared by the whole list and one kind.
constexpr std::string_view kDocumentExportFrom = R"sql(SELECT d.id,
       COALESCE(ELT(FIELD(d.type, 'quote', 'invoice', 'purchaseOrder', 'orderAck', 'packingList'),
                    'Quote', 'Invoice', 'Purchase order', 'Order acknowledgement', 'Packing list'), d.type),
       d.kez_reference,
       d.revision,
       DATE_FORMAT(d.created, '%Y-%m-%d %H:%i'),
       CONCAT_WS(' ', u.first_name, u.last_name),
       d.bill_to,
       d.pdf_filename
FROM documents d
)sql";

// Ordering by id after created gives documents with the same created value a fixed order.
constexpr std::string_view kDocumentExportOrder = "ORDER BY d.created DESC, d.id DESC\n";

// Kept out of kDocumentExportFrom so that the view export can put kDocumentViewJoins in its place.
constexpr std::string_view kDocumentExportJoin = "LEFT JOIN users u ON d.user_id = u.id\n";

// The Type column maps the type through FIELD and ELT, e.g. 'orderAck' is the 4th name and shows
// as 'Order acknowledgement'. An unlisted type gets FIELD 0, ELT returns NULL, and COALESCE falls
// back to the raw type.
const std::string kExportDocuments = std::string("-- name: ExportDocuments :many\n") +
                                     std::string(kDocumentExportFrom) + std::string(kDocumentExportJoin) +
                                     std::string(kDocumentExportOrder);

// The pieces give FROM, JOIN, WHERE, then ORDER BY, and the type binds once.
const std::string kExportDocumentsByType =
    std::string("-- name: ExportDocumentsByType :many\n") + std::string(kDocumentExportFrom) +
    std::string(kDocumentExportJoin) + "WHERE d.type = ?\n" + std::string(kDocumentExportOrder);

// Eight headers for the eight document columns, in the order they are selected. The second field
// is set on ID and Revision.
constexpr std::array<ExportColumn, 8> kDocumentColumns{{{"ID", true},
                                                        {"Type"},
                                                        {"Reference"},
                                                        {"Revision", true},
                                                        {"Created"},
                                                        {"Created by"},
                                                        {"Bill to"},
                                                        {"PDF file"}}};

// The Export keeps the columns span, which every caller here points at one of the static arrays
// above.
Export Run(DBTX& db, const Context& ctx, std::span<const ExportColumn> columns, std::string_view query,
           std::span<const FieldRef> args) {
  // The rows and the error both go into the Export, whatever the error, so the caller must check
  // the error before reading rows.
  auto [rows, err] = db.QueryContext(ctx, query, args);
  return Export{columns, std::move(rows), err};
}

}  // namespace

Export ListExports::Enquiries(const Context& ctx, bool archived) const {
  // archived binds as 1 or 0, e.g. true selects the archived list.
  int32_t flag = archived ? 1 : 0;
  return Run(*db_, ctx, kEnquiryColumns, kExportEnquiries, runner::Args(flag));
}

// The copy t lives for the whole call and binds three times, once for each arm of the search.
Export ListExports::SearchEnquiries(const Context& ctx, std::string_view text) const {
  std::string t(text);
  return Run(*db_, ctx, kEnquiryColumns, kExportSearchEnquiries, runner::Args(t, t, t));
}

Export ListExports::Customers(const Context& ctx) const {
  return Run(*db_, ctx, kCustomerColumns, kExportCustomers, {});
}

Export ListExports::SearchCustomers(const Context& ctx, std::string_view text) const {
  std::string t(text);
  return Run(*db_, ctx, kCustomerColumns, kExportSearchCustomers, runner::Args(t, t));
}

Export ListExports::Documents(const Context& ctx) const {
  return Run(*db_, ctx, kDocumentColumns, kExportDocuments, {});
}

Export ListExports::DocumentsByType(const Context& ctx, std::string_view type) const {
  std::string t(type);
  return Run(*db_, ctx, kDocumentColumns, kExportDocumentsByType, runner::Args(t));
}

// EnquiryCondition fills c, whose where, order and args complete the query. The columns are cut
// from the shared export text, so this file's columns match the other enquiry exports, while
// kEnquiryViewJoins supplies the joins.
Export ListExports::EnquiryViewRows(const Context& ctx, const EnquiryView& view) const {
  ViewCondition c;
  EnquiryCondition(view, &c);
  std::string query = "-- name: ExportEnquiryView :many\n" + std::string(EnquiryExportColumns()) +
                      std::string(kEnquiryViewJoins) + c.where + c.order;
  // The query string is built on each call and lives in this frame until QueryContext returns.
  auto [rows, err] = db_->QueryContext(ctx, query, c.args);
  return Export{kEnquiryColumns, std::move(rows), err};
}

// Nothing needs cutting here: kDocumentExportFrom stops before any join, so kDocumentViewJoins
// follows it directly, then the view's WHERE and ORDER text.
Export ListExports::DocumentViewRows(const Context& ctx, const DocumentView& view) const {
  ViewCondition c;
  DocumentCondition(view, &c);
  std::string query = "-- name: ExportDocumentView :many\n" + std::string(kDocumentExportFrom) +
                      std::string(kDocumentViewJoins) + c.where + c.order;
  auto [rows, err] = db_->QueryContext(ctx, query, c.args);
  return Export{kDocumentColumns, std::move(rows), err};
}

}  // namespace kez

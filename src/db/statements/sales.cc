/*
 * Holds the sale chain's statement texts and runs each through runner. Each method runs one
 * statement, except TakeNumber, which reads a series row under lock and then moves it on. Two
 * macros share the column lists, so reads, inserts and the records' positional scans agree on
 * order. The FOR UPDATE reads (LockSale, TakeNumber, LockDocument) keep their locks until the
 * surrounding transaction ends, so callers run them in one transaction with the writes that depend
 * on them. Errors from runner come back unchanged.
 */
#include "db/statements/sales.h"

#include "db/statements/runner.h"

namespace kez {
namespace {

// Each table's column list once; the records list their fields in this order.
#define KEZ_SALE_COLUMNS                                                                                \
  "document_id, enquiry_id, customer_id, source_document_id, chain_id, revision, state, gst, contact, " \
  "comments, commercial_comments, issued_at"
// The LEFT JOINs keep a document that has no document_sales row, with its sale, enquiry and
// customer columns NULL. The list filters below test s columns, so only kGetSaleDocument returns
// such a document. The eleven columns scan by position into SaleDocumentRow, so the two must
// change together.
#define KEZ_SALE_DOCUMENT_SELECT                                                                        \
  "SELECT d.id, d.type, d.created, d.kez_reference, d.revision, s.state, s.enquiry_id, s.customer_id, " \
  "s.source_document_id, e.title AS enquiry_title, c.name AS customer_name\n"                           \
  "FROM documents d\n"                                                                                  \
  "LEFT JOIN document_sales s ON s.document_id = d.id\n"                                                \
  "LEFT JOIN enquiries e ON e.id = s.enquiry_id\n"                                                      \
  "LEFT JOIN customers c ON c.id = s.customer_id\n"

// NoRows when the document has no sale row; the row is scanned by position into DocumentSale.
constexpr std::string_view kGetSale = "SELECT " KEZ_SALE_COLUMNS " FROM document_sales WHERE document_id = ?";
// As kGetSale, but the row stays locked against other locking reads and writes until the caller's
// transaction ends.
constexpr std::string_view kLockSale =
    "SELECT " KEZ_SALE_COLUMNS " FROM document_sales WHERE document_id = ? FOR UPDATE";
// Twelve placeholders, one per KEZ_SALE_COLUMNS column. CreateSale binds every DocumentSale field
// by position, so a new column needs a field at the same place and one more placeholder.
constexpr std::string_view kCreateSale =
    "INSERT INTO document_sales (" KEZ_SALE_COLUMNS ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Only the five fields a draft may change are written; state, chain, revision and issued_at stay
// as stored. The placeholders follow UpdateSaleHeader's Args order, with document_id last.
constexpr std::string_view kUpdateSaleHeader =
    "UPDATE document_sales SET customer_id = ?, gst = ?, contact = ?, comments = ?, commercial_comments = ? "
    "WHERE document_id = ?";
// The state is a literal and only the time comes from the arguments. The WHERE tests the id alone,
// so a second call replaces issued_at.
constexpr std::string_view kMarkIssued =
    "UPDATE document_sales SET state = 'issued', issued_at = ? WHERE document_id = ?";

constexpr std::string_view kLockSeries =
    "SELECT prefix, next_number FROM document_series WHERE type = ? FOR UPDATE";
constexpr std::string_view kMoveSeries =
    "UPDATE document_series SET next_number = next_number + 1 WHERE type = ?";
// COALESCE makes a chain with no rows answer 0 rather than NULL.
constexpr std::string_view kMaxChainRevision =
    "SELECT COALESCE(MAX(revision), 0) FROM document_sales WHERE chain_id = ?";
constexpr std::string_view kMaxReferenceRevision =
    "SELECT COALESCE(MAX(revision), 0) FROM documents WHERE type = ? AND kez_reference = ?";

// Documents with no sale row survive the LEFT JOIN with chain_id NULL. A `<>` test alone would
// drop them, since a comparison with NULL is never true, so IS NULL counts them as outside.
// Example: a reference carried by two documents of chain 7 and one unlinked document, asked with
// chain 7, counts 1.
constexpr std::string_view kCountReferenceOutsideChain =
    "SELECT COUNT(*) FROM documents d LEFT JOIN document_sales s ON s.document_id = d.id "
    "WHERE d.kez_reference = ? AND (s.chain_id IS NULL OR s.chain_id <> ?)";

constexpr std::string_view kListEnquiryDocuments =
    KEZ_SALE_DOCUMENT_SELECT "WHERE s.enquiry_id = ? ORDER BY d.id";
constexpr std::string_view kListCustomerDocuments =
    KEZ_SALE_DOCUMENT_SELECT "WHERE s.customer_id = ? ORDER BY d.id";
constexpr std::string_view kListDerivedDocuments =
    KEZ_SALE_DOCUMENT_SELECT "WHERE s.source_document_id = ? ORDER BY d.id";
constexpr std::string_view kGetSaleDocument = KEZ_SALE_DOCUMENT_SELECT "WHERE d.id = ?";

// The LEFT JOINs keep lines with no product, or whose product has no principle, with their
// principle columns NULL. option is backquoted because it is an SQL keyword; ties in item_number
// fall to id.
constexpr std::string_view kListLinePrinciples =
    "SELECT li.id AS line_item_id, p.principle_id, pr.name AS principle_name\n"
    "FROM line_items li\n"
    "LEFT JOIN products p ON p.id = li.product_id\n"
    "LEFT JOIN principles pr ON pr.id = p.principle_id\n"
    "WHERE li.document_id = ? AND li.`option` = 0\n"
    "ORDER BY li.item_number, li.id";

// The id <> ? test leaves out the line being edited, so a line that keeps its own number counts 0.
constexpr std::string_view kCountItemNumber =
    "SELECT COUNT(*) FROM line_items WHERE document_id = ? AND item_number = ? AND id <> ?";

// One fixed text per counter: the column is never taken from input.
constexpr std::string_view kBumpQuotes = "UPDATE enquiries SET quote_count = quote_count + 1 WHERE id = ?";
constexpr std::string_view kBumpInvoices =
    "UPDATE enquiries SET invoice_count = invoice_count + 1 WHERE id = ?";
constexpr std::string_view kBumpJobs = "UPDATE enquiries SET job_count = job_count + 1 WHERE id = ?";
constexpr std::string_view kBumpEmails = "UPDATE enquiries SET email_count = email_count + 1 WHERE id = ?";

// Only the lock matters here; LockDocument drops the selected id.
constexpr std::string_view kLockDocument = "SELECT id FROM documents WHERE id = ? FOR UPDATE";

#undef KEZ_SALE_COLUMNS
#undef KEZ_SALE_DOCUMENT_SELECT

}  // namespace

Result<DocumentSale> SaleStatements::GetSale(const Context& ctx, int32_t document_id) const {
  return runner::One<DocumentSale>(*db_, ctx, kGetSale, runner::Args(document_id));
}

Result<DocumentSale> SaleStatements::LockSale(const Context& ctx, int32_t document_id) const {
  return runner::One<DocumentSale>(*db_, ctx, kLockSale, runner::Args(document_id));
}

Error SaleStatements::CreateSale(const Context& ctx, const DocumentSale& sale) const {
  // Binds every DocumentSale field, in record order, to kCreateSale's twelve placeholders.
  return runner::Exec(*db_, ctx, kCreateSale, runner::RefsOf(sale));
}

Error SaleStatements::UpdateSaleHeader(const Context& ctx, const DocumentSale& sale) const {
  return runner::Exec(*db_, ctx, kUpdateSaleHeader,
                      runner::Args(sale.customer_id, sale.gst, sale.contact, sale.comments,
                                   sale.commercial_comments, sale.document_id));
}

Error SaleStatements::MarkIssued(const Context& ctx, int32_t document_id, const Timestamp& at) const {
  return runner::Exec(*db_, ctx, kMarkIssued, runner::Args(at, document_id));
}

// Reads under lock before incrementing, so the answer is next_number as read: 41 is returned while
// the row becomes 42. A failed read returns before the update. A failed update leaves the read
// number in value beside the error, so callers test error first. type is copied into a string that
// both statements bind.
Result<SeriesNumber> SaleStatements::TakeNumber(const Context& ctx, std::string_view type) const {
  std::string kind(type);
  Result<SeriesNumber> out = runner::One<SeriesNumber>(*db_, ctx, kLockSeries, runner::Args(kind));
  if (!out.error.ok()) return out;
  out.error = runner::Exec(*db_, ctx, kMoveSeries, runner::Args(kind));
  return out;
}

Result<int32_t> SaleStatements::MaxChainRevision(const Context& ctx, int32_t chain_id) const {
  return runner::OneValue<int32_t>(*db_, ctx, kMaxChainRevision, runner::Args(chain_id));
}

Result<int32_t> SaleStatements::MaxReferenceRevision(const Context& ctx, const std::string& type,
                                                     const std::string& reference) const {
  return runner::OneValue<int32_t>(*db_, ctx, kMaxReferenceRevision, runner::Args(type, reference));
}

Result<int32_t> SaleStatements::CountReferenceOutsideChain(const Context& ctx, const std::string& reference,
                                                           int32_t chain_id) const {
  return runner::OneValue<int32_t>(*db_, ctx, kCountReferenceOutsideChain, runner::Args(reference, chain_id));
}

// Built on Many: one failing row, or a cursor error, fails the whole list and returns no rows.
Result<std::vector<SaleDocumentRow>> SaleStatements::ListEnquiryDocuments(const Context& ctx,
                                                                          int32_t enquiry_id) const {
  return runner::Many<SaleDocumentRow>(*db_, ctx, kListEnquiryDocuments, runner::Args(enquiry_id));
}

Result<std::vector<SaleDocumentRow>> SaleStatements::ListCustomerDocuments(const Context& ctx,
                                                                           int32_t customer_id) const {
  return runner::Many<SaleDocumentRow>(*db_, ctx, kListCustomerDocuments, runner::Args(customer_id));
}

Result<std::vector<SaleDocumentRow>> SaleStatements::ListDerivedDocuments(const Context& ctx,
                                                                          int32_t source_id) const {
  return runner::Many<SaleDocumentRow>(*db_, ctx, kListDerivedDocuments, runner::Args(source_id));
}

Result<SaleDocumentRow> SaleStatements::GetSaleDocument(const Context& ctx, int32_t document_id) const {
  return runner::One<SaleDocumentRow>(*db_, ctx, kGetSaleDocument, runner::Args(document_id));
}

Result<std::vector<LinePrincipleRow>> SaleStatements::ListLinePrinciples(const Context& ctx,
                                                                         int32_t document_id) const {
  return runner::Many<LinePrincipleRow>(*db_, ctx, kListLinePrinciples, runner::Args(document_id));
}

Result<int32_t> SaleStatements::CountItemNumber(const Context& ctx, int32_t document_id,
                                                const std::string& item_number, int32_t except_id) const {
  return runner::OneValue<int32_t>(*db_, ctx, kCountItemNumber,
                                   runner::Args(document_id, item_number, except_id));
}

Error SaleStatements::BumpEnquiryCounter(const Context& ctx, int32_t enquiry_id,
                                         EnquiryCounter counter) const {
  // text starts as the quotes statement, so an EnquiryCounter value outside the four cases bumps
  // quotes. An enquiry_id that names no row changes nothing and succeeds, as Exec does.
  std::string_view text = kBumpQuotes;
  switch (counter) {
    case EnquiryCounter::kQuotes: text = kBumpQuotes; break;
    case EnquiryCounter::kInvoices: text = kBumpInvoices; break;
    case EnquiryCounter::kJobs: text = kBumpJobs; break;
    case EnquiryCounter::kEmails: text = kBumpEmails; break;
  }
  return runner::Exec(*db_, ctx, text, runner::Args(enquiry_id));
}

Error SaleStatements::LockDocument(const Context& ctx, int32_t document_id) const {
  // Uses a read rather than Exec, so a missing document comes back as an error from the scan
  // instead of as success. The id read is dropped.
  return runner::OneValue<int32_t>(*db_, ctx, kLockDocument, runner::Args(document_id)).error;
}

}  // namespace kez

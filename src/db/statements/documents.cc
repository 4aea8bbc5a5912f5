// The statements on documents: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Fourteen placeholders are filled by RefsOf(arg) in the order of this column list, so a column
// added here needs its field at the same position. The id is not set, so the database assigns it.
constexpr std::string_view kCreateDocument = R"sql(-- name: CreateDocument :execresult
INSERT INTO documents (
    type, created, user_id, doc_page_count, kez_reference, 
    pdf_filename, pdf_created_at, pdf_created_by_user_id, 
    shipping_details, revision, bill_to, ship_to, 
    email_sent_at, email_sent_by_user_id
) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
)sql";

// This statement, ListDocuments, ListDocumentsByType and DocumentLookups all select the same
// fifteen columns in the same order, so a change to one list must be made to all of them.
constexpr std::string_view kGetDocument = R"sql(-- name: GetDocument :one
SELECT id, type, created, user_id, doc_page_count, kez_reference, pdf_filename, pdf_created_at, pdf_created_by_user_id, shipping_details, revision, bill_to, ship_to, email_sent_at, email_sent_by_user_id FROM documents WHERE id = ?
)sql";

// Users are joined twice, once through user_id and once through pdf_created_by_user_id. Both are
// LEFT JOINs, so the document still comes back when either user is missing or the id is NULL; the
// user_ or pdf_creator_ columns are then NULL.
constexpr std::string_view kGetDocumentWithUser = R"sql(-- name: GetDocumentWithUser :one
SELECT 
    d.id,
    d.type,
    d.created,
    d.user_id,
    d.doc_page_count,
    d.kez_reference,
    d.pdf_filename,
    d.pdf_created_at,
    d.pdf_created_by_user_id,
    d.shipping_details,
    d.revision,
    d.bill_to,
    d.ship_to,
    d.email_sent_at,
    d.email_sent_by_user_id,
    u.username as user_username,
    u.first_name as user_first_name,
    u.last_name as user_last_name,
    u.email as user_email,
    pu.username as pdf_creator_username,
    pu.first_name as pdf_creator_first_name,
    pu.last_name as pdf_creator_last_name,
    pu.email as pdf_creator_email
FROM documents d
LEFT JOIN users u ON d.user_id = u.id
LEFT JOIN users pu ON d.pdf_created_by_user_id = pu.id
WHERE d.id = ?
)sql";

// display_name is built from the type, e.g. type 'invoice' with reference 'A1' gives 'Invoice A1'.
// A type not listed falls to the ELSE and shows the raw type, a space, then the reference. A NULL
// reference makes CONCAT return NULL.
constexpr std::string_view kGetRecentDocuments = R"sql(-- name: GetRecentDocuments :many
SELECT 
    d.id,
    d.type,
    d.created,
    d.kez_reference,
    d.pdf_filename,
    d.revision,
    u.username as created_by_username,
    CASE 
        WHEN d.type = 'quote' THEN CONCAT('Quote ', d.kez_reference)
        WHEN d.type = 'invoice' THEN CONCAT('Invoice ', d.kez_reference)
        WHEN d.type = 'purchaseOrder' THEN CONCAT('Purchase Order ', d.kez_reference)
        WHEN d.type = 'orderAck' THEN CONCAT('Order Ack ', d.kez_reference)
        WHEN d.type = 'packingList' THEN CONCAT('Packing List ', d.kez_reference)
        ELSE CONCAT(d.type, ' ', d.kez_reference)
    END as display_name
FROM documents d
LEFT JOIN users u ON d.user_id = u.id
ORDER BY d.created DESC
LIMIT ?
)sql";

// Newest first. The two placeholders are the page size and then the rows to skip, e.g. limit 20
// and offset 40 give the third page of 20.
constexpr std::string_view kListDocuments = R"sql(-- name: ListDocuments :many
SELECT id, type, created, user_id, doc_page_count, kez_reference, pdf_filename, pdf_created_at, pdf_created_by_user_id, shipping_details, revision, bill_to, ship_to, email_sent_at, email_sent_by_user_id FROM documents ORDER BY created DESC LIMIT ? OFFSET ?
)sql";

// Like ListDocuments, with the type bound first, so the params bind as type, limit, offset.
constexpr std::string_view kListDocumentsByType = R"sql(-- name: ListDocumentsByType :many
SELECT id, type, created, user_id, doc_page_count, kez_reference, pdf_filename, pdf_created_at, pdf_created_by_user_id, shipping_details, revision, bill_to, ship_to, email_sent_at, email_sent_by_user_id FROM documents WHERE type = ? ORDER BY created DESC LIMIT ? OFFSET ?
)sql";

// Every column except id and created is overwritten, so a caller changing one field must pass the
// document's current values for all the others. A NULL passed for email_sent_at clears it. The id
// binds last, for the WHERE clause.
constexpr std::string_view kUpdateDocument = R"sql(-- name: UpdateDocument :exec
UPDATE documents SET 
    type = ?, user_id = ?, doc_page_count = ?, kez_reference = ?, 
    pdf_filename = ?, pdf_created_at = ?, pdf_created_by_user_id = ?, 
    shipping_details = ?, revision = ?, bill_to = ?, ship_to = ?, 
    email_sent_at = ?, email_sent_by_user_id = ?
WHERE id = ?
)sql";

}  // namespace

// Returns the driver's ExecResult for the insert, unlike UpdateDocument, which returns only an
// Error.
Result<ExecResult> Queries::CreateDocument(const Context& ctx, const CreateDocumentParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreateDocument, runner::RefsOf(arg));
}

Result<Document> Queries::GetDocument(const Context& ctx, int32_t id) const {
  return runner::One<Document>(*db_, ctx, kGetDocument, runner::Args(id));
}

Result<GetDocumentWithUserRow> Queries::GetDocumentWithUser(const Context& ctx, int32_t id) const {
  return runner::One<GetDocumentWithUserRow>(*db_, ctx, kGetDocumentWithUser, runner::Args(id));
}

// The limit is the only argument; the statement has no offset, so only the newest rows can be
// read.
Result<std::vector<GetRecentDocumentsRow>> Queries::GetRecentDocuments(const Context& ctx,
                                                                       int32_t limit) const {
  return runner::Many<GetRecentDocumentsRow>(*db_, ctx, kGetRecentDocuments, runner::Args(limit));
}

Result<std::vector<Document>> Queries::ListDocuments(const Context& ctx,
                                                     const ListDocumentsParams& arg) const {
  return runner::Many<Document>(*db_, ctx, kListDocuments, runner::RefsOf(arg));
}

Result<std::vector<Document>> Queries::ListDocumentsByType(const Context& ctx,
                                                           const ListDocumentsByTypeParams& arg) const {
  return runner::Many<Document>(*db_, ctx, kListDocumentsByType, runner::RefsOf(arg));
}

Error Queries::UpdateDocument(const Context& ctx, const UpdateDocumentParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateDocument, runner::RefsOf(arg));
}

}  // namespace kez

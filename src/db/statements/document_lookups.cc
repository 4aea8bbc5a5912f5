/*
 * Runs the single read of DocumentLookups, binding the type and then the reference to the
 * statement's two placeholders in that order, and returns every matching row as a vector of
 * Document through runner::Many.
 */
#include "db/statements/document_lookups.h"

#include <string_view>

#include "db/statements/runner.h"

namespace kez {
namespace {

// Ordering by created after revision gives rows that share a revision a fixed order. The fifteen
// columns are the same list, in the same order, as the Document reads in documents.cc.
constexpr std::string_view kListDocumentsByReference = R"sql(-- name: ListDocumentsByReference :many
SELECT id, type, created, user_id, doc_page_count, kez_reference, pdf_filename, pdf_created_at, pdf_created_by_user_id, shipping_details, revision, bill_to, ship_to, email_sent_at, email_sent_by_user_id FROM documents
WHERE type = ? AND kez_reference = ?
ORDER BY revision ASC, created ASC
)sql";

}  // namespace

Result<std::vector<Document>> DocumentLookups::ListDocumentsByReference(const Context& ctx,
                                                                        const DocumentsType& type,
                                                                        const std::string& reference) const {
  return runner::Many<Document>(*db_, ctx, kListDocumentsByReference, runner::Args(type, reference));
}

}  // namespace kez

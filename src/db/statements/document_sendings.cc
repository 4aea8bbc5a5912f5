/*
 * Holds the three DocumentSendings statements and runs each against the shared DBTX through the
 * runner helpers. Add appends a row to the history table. MarkDocumentSent stamps the document's
 * own last-sent columns. ListForDocument reads the history back with the sender's name. The two
 * writes are separate statements, so they hold together only when both run on one transaction's
 * DBTX.
 */
#include "db/statements/document_sendings.h"

#include "db/statements/runner.h"

namespace kez {
namespace {

constexpr std::string_view kAddSending =
    "INSERT INTO document_sendings (document_id, sent_at, user_id, to_addresses, cc_addresses, subject) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr std::string_view kMarkDocumentSent =
    "UPDATE documents SET email_sent_at = ?, email_sent_by_user_id = ? WHERE id = ?";
// The LEFT JOIN keeps sendings whose user row is gone. If either name part is NULL, CONCAT yields
// NULL and COALESCE turns the name into an empty string. Ordering by id after sent_at fixes the
// order of two sendings with the same time.
constexpr std::string_view kListForDocument =
    "SELECT s.id, s.document_id, s.sent_at, s.user_id, s.to_addresses, s.cc_addresses, s.subject, "
    "COALESCE(TRIM(CONCAT(u.first_name, ' ', u.last_name)), '') AS user_name\n"
    "FROM document_sendings s\n"
    "LEFT JOIN users u ON u.id = s.user_id\n"
    "WHERE s.document_id = ?\n"
    "ORDER BY s.sent_at, s.id";

}  // namespace

Error DocumentSendings::Add(const Context& ctx, const DocumentSendingRow& s) const {
  return runner::Exec(
      *db_, ctx, kAddSending,
      runner::Args(s.document_id, s.sent_at, s.user_id, s.to_addresses, s.cc_addresses, s.subject));
}

Error DocumentSendings::MarkDocumentSent(const Context& ctx, int32_t document_id, const Timestamp& at,
                                         int32_t user_id) const {
  // The arguments follow the statement's placeholders: the time, then the user, then the document
  // id for the WHERE clause.
  return runner::Exec(*db_, ctx, kMarkDocumentSent, runner::Args(at, user_id, document_id));
}

Result<std::vector<DocumentSendingRow>> DocumentSendings::ListForDocument(const Context& ctx,
                                                                          int32_t document_id) const {
  return runner::Many<DocumentSendingRow>(*db_, ctx, kListForDocument, runner::Args(document_id));
}

}  // namespace kez

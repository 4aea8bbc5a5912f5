// DocumentSendings: the statements of a document's e-mail history
// (document_sendings) and of the two columns of documents that say when and
// by whom it was last sent. Kept apart from Queries, whose catalogue is
// fixed, and following its rules: errors come back unchanged, lists fail
// whole, no state of its own. The writes run inside the sale desk's
// transaction that records a sending.
#pragma once

#include <cstdint>
#include <vector>

#include "db/driver/dbtx.h"
#include "records/settings.h"

namespace kez {

class DocumentSendings {
 public:
  explicit DocumentSendings(DBTX& db) : db_(&db) {}

  // Adds one sending (its id and user_name are not read).
  Error Add(const Context& ctx, const DocumentSendingRow& sending) const;
  // Sets documents.email_sent_at and email_sent_by_user_id.
  Error MarkDocumentSent(const Context& ctx, int32_t document_id, const Timestamp& at, int32_t user_id) const;
  // The document's sendings, oldest first, with the sender's name.
  Result<std::vector<DocumentSendingRow>> ListForDocument(const Context& ctx, int32_t document_id) const;

 private:
  DBTX* db_;
};

}  // namespace kez

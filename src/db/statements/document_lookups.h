// DocumentLookups: reads of documents that the browser's document pages need
// beyond the Queries catalogue (an enquiry's quotes, a document's revisions).
// Like Queries it holds only the DBTX, never logs and is shared by all
// request threads without locking.
#pragma once

#include <string>
#include <vector>

#include "db/driver/dbtx.h"
#include "records/models.h"

namespace kez {

class DocumentLookups {
 public:
  explicit DocumentLookups(DBTX& db) : db_(&db) {}

  // Every document of kind `type` that carries `reference`, lowest revision
  // first: the revisions of one quote, the quotes of one enquiry.
  Result<std::vector<Document>> ListDocumentsByReference(const Context& ctx, const DocumentsType& type,
                                                         const std::string& reference) const;

 private:
  DBTX* db_;
};

}  // namespace kez

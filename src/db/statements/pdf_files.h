// PdfFiles: the record of which document owns each generated PDF file name
// (table pdf_files). Kept apart from Queries, whose catalogue is fixed; no
// state of its own, shared by all request threads.
#pragma once

#include <cstdint>
#include <string>

#include "db/driver/dbtx.h"

namespace kez {

class PdfFiles {
 public:
  explicit PdfFiles(DBTX& db) : db_(&db) {}

  // Claims `file_name` for the document when nobody owns it, and answers the
  // owner: `document_id` itself, or the document that claimed it first.
  Result<int32_t> Claim(const Context& ctx, const std::string& file_name, int32_t document_id) const;

 private:
  DBTX* db_;
};

}  // namespace kez

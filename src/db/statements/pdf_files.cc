#include "db/statements/pdf_files.h"

#include <string_view>

#include "core/timestamp.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// The name is the key, compared byte for byte (the table's collation), as
// the file system compares names.
constexpr std::string_view kClaimPdfFile =
    "INSERT IGNORE INTO pdf_files (file_name, document_id, created) VALUES (?, ?, ?)";
constexpr std::string_view kPdfFileOwner = "SELECT document_id FROM pdf_files WHERE file_name = ?";

}  // namespace

Result<int32_t> PdfFiles::Claim(const Context& ctx, const std::string& file_name, int32_t document_id) const {
  Timestamp now = Timestamp::Now();
  if (Error err = runner::Exec(*db_, ctx, kClaimPdfFile, runner::Args(file_name, document_id, now));
      !err.ok()) {
    return {0, err};
  }
  return runner::OneValue<int32_t>(*db_, ctx, kPdfFileOwner, runner::Args(file_name));
}

}  // namespace kez

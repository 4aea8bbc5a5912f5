// The stored file names of all attachments, archived ones included, for the
// start-up check that finds files no row names.
#include <array>
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

constexpr std::string_view kListAttachmentFiles = R"sql(SELECT file FROM attachments)sql";

}  // namespace

Result<std::vector<std::string>> Queries::ListAttachmentFiles(const Context& ctx) const {
  Result<std::vector<std::string>> out;
  auto [rows, err] = db_->QueryContext(ctx, kListAttachmentFiles, {});
  if (!err.ok()) {
    out.error = err;
    return out;
  }
  std::string file;
  std::array<FieldRef, 1> dest{Ref(file)};
  while (rows->Next()) {
    if (Error scan = rows->Scan(dest); !scan.ok()) {
      rows->Close();
      out.error = scan;
      return out;
    }
    out.value.push_back(file);
  }
  Error close = rows->Close();
  out.error = !rows->Err().ok() ? rows->Err() : close;
  if (!out.error.ok()) out.value.clear();
  return out;
}

}  // namespace kez

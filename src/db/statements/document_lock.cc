// The row lock that makes adds of line items to one document take turns: the
// next item number is read and the item inserted while it is held.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

constexpr std::string_view kLockDocumentRow = R"sql(SELECT id FROM documents WHERE id = ? FOR UPDATE)sql";

}  // namespace

Error Queries::LockDocumentRow(const Context& ctx, int32_t document_id) const {
  return runner::OneValue<int32_t>(*db_, ctx, kLockDocumentRow, runner::Args(document_id)).error;
}

}  // namespace kez

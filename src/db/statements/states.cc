// The statements on states: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

constexpr std::string_view kGetAllStates = R"sql(-- name: GetAllStates :many
SELECT id, name, shortform, enqform FROM states ORDER BY name
)sql";

}  // namespace

Result<std::vector<State>> Queries::GetAllStates(const Context& ctx) const {
  return runner::Many<State>(*db_, ctx, kGetAllStates, {});
}

}  // namespace kez

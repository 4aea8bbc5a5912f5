// The statements on principles: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

constexpr std::string_view kGetAllPrinciples = R"sql(-- name: GetAllPrinciples :many
SELECT id, name, short_name, code FROM principles ORDER BY name
)sql";

constexpr std::string_view kGetPrinciple = R"sql(-- name: GetPrinciple :one
SELECT id, name, short_name, code FROM principles
WHERE id = ? LIMIT 1
)sql";

}  // namespace

Result<std::vector<Principle>> Queries::GetAllPrinciples(const Context& ctx) const {
  return runner::Many<Principle>(*db_, ctx, kGetAllPrinciples, {});
}

Result<Principle> Queries::GetPrinciple(const Context& ctx, int32_t id) const {
  return runner::One<Principle>(*db_, ctx, kGetPrinciple, runner::Args(id));
}

}  // namespace kez

// The statements on users and contact persons: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

constexpr std::string_view kGetAllUsers = R"sql(-- name: GetAllUsers :many
SELECT id, username, first_name, last_name, email, type, enabled, archived
FROM users
WHERE archived = 0
ORDER BY first_name, last_name
)sql";

constexpr std::string_view kGetUser = R"sql(-- name: GetUser :one
SELECT id, username, first_name, last_name, email, type, enabled, archived
FROM users
WHERE id = ?
)sql";

}  // namespace

Result<std::vector<GetAllUsersRow>> Queries::GetAllUsers(const Context& ctx) const {
  return runner::Many<GetAllUsersRow>(*db_, ctx, kGetAllUsers, {});
}

Result<GetUserRow> Queries::GetUser(const Context& ctx, int32_t id) const {
  return runner::One<GetUserRow>(*db_, ctx, kGetUser, runner::Args(id));
}

}  // namespace kez

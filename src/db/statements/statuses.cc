// The statements on enquiry statuses: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Selects only id and name, into GetAllStatusesRow; GetStatus and ListStatuses also read color,
// into Status.
constexpr std::string_view kGetAllStatuses = R"sql(-- name: GetAllStatuses :many
SELECT id, name FROM statuses ORDER BY name
)sql";

// NoRows, through runner::One, when no status has that id.
constexpr std::string_view kGetStatus = R"sql(-- name: GetStatus :one
SELECT id, name, color FROM statuses
WHERE id = ? LIMIT 1
)sql";

// ListStatusesParams is bound through RefsOf in field order, so its fields must be the limit, then
// the offset. Example: limit 20 and offset 40 give the 41st to 60th status by name.
constexpr std::string_view kListStatuses = R"sql(-- name: ListStatuses :many
SELECT id, name, color FROM statuses
ORDER BY name
LIMIT ? OFFSET ?
)sql";

// As execresult, the new row's insert id and the affected rows come back beside the error.
constexpr std::string_view kCreateStatus = R"sql(-- name: CreateStatus :execresult
INSERT INTO statuses (name, color) VALUES (?, ?)
)sql";

// RefsOf binds UpdateStatusParams in field order to name, color and id. An unknown id changes
// nothing and succeeds.
constexpr std::string_view kUpdateStatus = R"sql(-- name: UpdateStatus :exec
UPDATE statuses SET name = ?, color = ? WHERE id = ?
)sql";

// Deleting an id that names no row succeeds too.
constexpr std::string_view kDeleteStatus = R"sql(-- name: DeleteStatus :exec
DELETE FROM statuses WHERE id = ?
)sql";

}  // namespace

Result<std::vector<GetAllStatusesRow>> Queries::GetAllStatuses(const Context& ctx) const {
  return runner::Many<GetAllStatusesRow>(*db_, ctx, kGetAllStatuses, {});
}

Result<Status> Queries::GetStatus(const Context& ctx, int32_t id) const {
  return runner::One<Status>(*db_, ctx, kGetStatus, runner::Args(id));
}

Result<std::vector<Status>> Queries::ListStatuses(const Context& ctx, const ListStatusesParams& arg) const {
  return runner::Many<Status>(*db_, ctx, kListStatuses, runner::RefsOf(arg));
}

Result<ExecResult> Queries::CreateStatus(const Context& ctx, const CreateStatusParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreateStatus, runner::RefsOf(arg));
}

Error Queries::UpdateStatus(const Context& ctx, const UpdateStatusParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateStatus, runner::RefsOf(arg));
}

Error Queries::DeleteStatus(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kDeleteStatus, runner::Args(id));
}

}  // namespace kez

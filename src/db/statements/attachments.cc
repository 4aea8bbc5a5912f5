// The statements on attachments of principles: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Seven placeholders. The server sets created and modified with NOW(), its session time zone, not
// UTC_TIMESTAMP, and every new attachment starts with archived 0.
constexpr std::string_view kCreateAttachment = R"sql(-- name: CreateAttachment :execresult
INSERT INTO attachments (
    principle_id, created, modified, name, filename, 
    file, type, size, description, archived
) VALUES (
    ?, NOW(), NOW(), ?, ?, ?, ?, ?, ?, 0
)
)sql";

constexpr std::string_view kGetAttachment = R"sql(-- name: GetAttachment :one
SELECT id, principle_id, created, modified, name, filename, file, type, size, description, archived FROM attachments
WHERE id = ? LIMIT 1
)sql";

// Only live attachments, newest first, paged by LIMIT and then OFFSET.
constexpr std::string_view kListAttachments = R"sql(-- name: ListAttachments :many
SELECT id, principle_id, created, modified, name, filename, file, type, size, description, archived FROM attachments
WHERE archived = 0
ORDER BY created DESC
LIMIT ? OFFSET ?
)sql";

// The same query for archived rows, so the two lists never overlap.
constexpr std::string_view kListArchivedAttachments = R"sql(-- name: ListArchivedAttachments :many
SELECT id, principle_id, created, modified, name, filename, file, type, size, description, archived FROM attachments
WHERE archived = 1
ORDER BY created DESC
LIMIT ? OFFSET ?
)sql";

// Only name and description can change; modified moves to now with each update.
constexpr std::string_view kUpdateAttachment = R"sql(-- name: UpdateAttachment :exec
UPDATE attachments
SET modified = NOW(),
    name = ?,
    description = ?
WHERE id = ?
)sql";

// Deleting only sets archived and modified. The row and its stored file stay, so
// ListAttachmentFiles still returns the file.
constexpr std::string_view kDeleteAttachment = R"sql(-- name: DeleteAttachment :exec
UPDATE attachments
SET archived = 1,
    modified = NOW()
WHERE id = ?
)sql";

}  // namespace

Result<ExecResult> Queries::CreateAttachment(const Context& ctx, const CreateAttachmentParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreateAttachment, runner::RefsOf(arg));
}

Result<Attachment> Queries::GetAttachment(const Context& ctx, int32_t id) const {
  return runner::One<Attachment>(*db_, ctx, kGetAttachment, runner::Args(id));
}

Result<std::vector<Attachment>> Queries::ListAttachments(const Context& ctx,
                                                         const ListAttachmentsParams& arg) const {
  return runner::Many<Attachment>(*db_, ctx, kListAttachments, runner::RefsOf(arg));
}

Result<std::vector<Attachment>> Queries::ListArchivedAttachments(
    const Context& ctx, const ListArchivedAttachmentsParams& arg) const {
  // The params are bound in LIMIT, OFFSET order, as for ListAttachments.
  return runner::Many<Attachment>(*db_, ctx, kListArchivedAttachments, runner::RefsOf(arg));
}

Error Queries::UpdateAttachment(const Context& ctx, const UpdateAttachmentParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateAttachment, runner::RefsOf(arg));
}

Error Queries::DeleteAttachment(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kDeleteAttachment, runner::Args(id));
}

}  // namespace kez

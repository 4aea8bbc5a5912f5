#include "handlers/attachments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>

#include "handlers/files.h"
#include "handlers/shapes.h"
#include "http/multipart.h"

namespace kez {
namespace {

constexpr RecordTexts kTexts{"Invalid attachment ID", "Attachment not found"};
// Uploads have no danger notice: a failed insert is a plain 500 everywhere.
constexpr CreateNotices kNotices{"", R"(<div class="notification is-success">Attachment uploaded successfully</div>)"};

// Gives up finding a free stored name after this many tries.
constexpr int kMaxNameTries = 1000;

bool IsDirectory(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The stored name: the seconds, an underscore and the client's file name.
// When that is taken (the same name uploaded within the same second) the
// seconds get a counter, "<seconds>-2_<name>", "-3", ..., so the client's
// name stays whole after the first underscore. Control characters become
// '_' so that no name can hide a line break or cut the path short; the
// name has no '/' left, and the prefix keeps "", "." and ".." inside the
// directory as ordinary names.
std::string StoredName(int64_t seconds, std::string_view client_name, int attempt) {
  std::string name = std::to_string(seconds);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  name += '_';
  for (char c : client_name) {
    unsigned char u = static_cast<unsigned char>(c);
    name += u < 0x20 || u == 0x7f ? '_' : c;
  }
  return name;
}

// The upload's fields: the query string first, then the body's value parts.
struct UploadFields {
  http::Values values;
  std::string_view Get(std::string_view key) const { return http::FirstValue(values, key); }
};

}  // namespace

std::unique_ptr<AttachmentHandler> NewAttachmentHandler(Queries& queries) {
  return std::make_unique<AttachmentHandler>(queries);
}

void AttachmentHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListAttachments(ctx, p); });
}

void AttachmentHandler::Archived(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w,
            [&](const Context& ctx, const PageParams& p) { return queries_.ListArchivedAttachments(ctx, p); });
}

void AttachmentHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.GetAttachment(ctx, id); });
}

void AttachmentHandler::Create(http::Request& req, http::ResponseWriter& w) {
  UploadFields fields;
  std::string error;
  fields.values = http::ParseQuery(req.raw_query, &error);
  if (!error.empty()) return WriteError(w, 400, error);

  // Large files wait in temporary files; made in the upload directory they
  // are later linked into place instead of copied.
  http::MultipartLimits limits;
  if (IsDirectory(kAttachmentsDir)) limits.temp_dir = kAttachmentsDir;
  http::MultipartForm form;
  switch (http::ReadMultipartForm(req, limits, &form, &error)) {
    case http::MultipartStatus::kOk: break;
    case http::MultipartStatus::kBadBody: return WriteError(w, 400, error);
    case http::MultipartStatus::kStorageFailed: return WriteError(w, 500, error);
  }
  const http::FilePart* file = form.File("file");
  if (!file) return WriteError(w, 400, "No file uploaded");

  const int64_t seconds = std::time(nullptr);
  std::string dir_error;
  if (!MakeDirs(kAttachmentsDir, &dir_error)) return WriteError(w, 500, "Failed to create attachments directory");
  std::string stored, path;
  http::FilePart::SaveResult saved = http::FilePart::SaveResult::kExists;
  for (int attempt = 1; attempt <= kMaxNameTries && saved == http::FilePart::SaveResult::kExists; ++attempt) {
    stored = StoredName(seconds, file->filename(), attempt);
    path = std::string(kAttachmentsDir) + "/" + stored;
    saved = file->SaveAs(path, &error);
  }
  if (saved != http::FilePart::SaveResult::kSaved) return WriteError(w, 500, "Failed to save file");

  fields.values.insert(fields.values.end(), form.values.begin(), form.values.end());
  CreateAttachmentParams params;
  params.principle_id = ParseID(fields.Get("principle_id")).value_or(1);
  params.name = fields.Get("name");
  if (params.name.empty()) params.name = file->filename();
  params.filename = file->filename();
  params.file = stored;
  params.type = file->content_type();
  // The column holds 32 bits; a larger file is recorded at the largest size it can hold.
  params.size = static_cast<int32_t>(std::min<int64_t>(file->size(), std::numeric_limits<int32_t>::max()));
  params.description = fields.Get("description");

  AnswerCreate(req, w, kNotices, [&](const Context& ctx) {
    auto result = queries_.CreateAttachment(ctx, params);
    // No row points to the file, so it must not stay.
    if (!result.error.ok()) ::unlink(path.c_str());
    return result;
  });
}

void AttachmentHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeFormOrJSONUpdate<UpdateAttachmentParams>(
      req, w, kTexts,
      [](const http::Form& form, UpdateAttachmentParams* p) {
        p->name = form.Get("name");
        p->description = form.Get("description");
      },
      [&](const Context& ctx, int32_t id, UpdateAttachmentParams& p) {
        p.id = id;
        return queries_.UpdateAttachment(ctx, p);
      });
}

void AttachmentHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.DeleteAttachment(ctx, id); });
}

}  // namespace kez

#include "handlers/attachments.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "core/client_file_name.h"
#include "core/log.h"
#include "handlers/files.h"
#include "handlers/shapes.h"
#include "http/multipart.h"

namespace kez {
namespace {

constexpr RecordTexts kTexts{"Invalid attachment ID", "Attachment not found"};
// Uploads have no danger notice: a failed insert is a plain 500 everywhere.
constexpr CreateNotices kNotices{"", "attachment-uploaded"};

// The attachment's name and filename columns hold 255 characters.
constexpr size_t kNameColumnChars = 255;

// A name the columns hold stays whole; a longer one is cut (keeping its
// extension) to 255 bytes, which are never more than 255 characters.
std::string FitNameColumn(const std::string& name) {
  size_t chars = 0;
  for (unsigned char c : name) chars += (c & 0xC0) != 0x80 ? 1 : 0;
  return chars <= kNameColumnChars ? name : FitFileName(name, kNameColumnChars);
}

// Gives up finding a free stored name after this many tries.
constexpr int kMaxNameTries = 1000;

bool IsDirectory(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Uploads in progress are written under this prefix in the upload directory
// and renamed when whole; a stored name always starts with a digit, so the
// two never meet.
constexpr std::string_view kTempPrefix = ".upload-";

// The stored name: the seconds, an underscore and the client's file name.
// When that is taken (the same name uploaded within the same second) the
// seconds get a counter, "<seconds>-2_<name>", "-3", ..., so the client's
// name stays whole after the first underscore. Control characters become
// '_' so that no name can hide a line break or cut the path short; the
// name has no '/' left, and the prefix keeps "", "." and ".." inside the
// directory as ordinary names. A client name too long for the file system
// is shortened, keeping its extension (the row keeps the name in full).
std::string StoredName(int64_t seconds, std::string_view client_name, int attempt) {
  std::string name = std::to_string(seconds);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  name += '_';
  std::string clean;
  for (char c : client_name) {
    unsigned char u = static_cast<unsigned char>(c);
    clean += u < 0x20 || u == 0x7f ? '_' : c;
  }
  return name + FitFileName(clean, kMaxFileNameBytes - name.size());
}

// This machine's name as temporary names carry it ('/' and control
// characters made '_'); "host" when it has none.
const std::string& HostName() {
  static const std::string kName = [] {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return std::string("host");
    std::string clean(buf);
    for (char& c : clean) {
      if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    }
    return clean;
  }();
  return kName;
}

// A name for an upload in progress that no other upload of this process
// uses (one left by an earlier process is skipped when the name is taken):
// ".upload-<host>-<pid>-<n>". The host and process say whose it is, so a
// server that shares the directory with others can tell its own leftovers.
std::string TempName() {
  static std::atomic<uint64_t> counter{0};
  return std::string(kTempPrefix) + HostName() + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(++counter);
}

// An upload left this long without a write has been given up by whoever
// wrote it: a body that stops coming is cut off long before.
constexpr auto kAbandonedAfter = std::chrono::hours(1);

// Whether the temporary file `name`, last written at `written`, belongs to
// no upload in progress: its writer was a process of this machine that is
// gone, or nothing has written to it for kAbandonedAfter. Uploads of other
// servers sharing the directory (or of names in an older form, without a
// host) are left alone until then.
bool AbandonedUpload(std::string_view name, std::filesystem::file_time_type written) {
  if (std::filesystem::file_time_type::clock::now() - written > kAbandonedAfter) return true;
  name.remove_prefix(kTempPrefix.size());
  size_t counter_dash = name.rfind('-');
  if (counter_dash == std::string_view::npos || counter_dash == 0) return false;
  size_t pid_dash = name.rfind('-', counter_dash - 1);
  if (pid_dash == std::string_view::npos || name.substr(0, pid_dash) != HostName()) return false;
  auto pid = ParseID(name.substr(pid_dash + 1, counter_dash - pid_dash - 1));
  if (!pid || *pid <= 0) return false;
  return ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH;
}

// Stores the upload whole under a free stored name and returns that name, or
// "" on failure. The content is written under a temporary name, flushed to
// the disk and only then linked to its stored name, so a crash at any point
// leaves no partial file under a stored name (at most a temporary file,
// which start-up removes).
std::string StoreUpload(const http::FilePart& file, int64_t seconds) {
  const std::string dir = kAttachmentsDir;
  std::string error, temp;
  http::FilePart::SaveResult saved = http::FilePart::SaveResult::kExists;
  for (int attempt = 1; attempt <= kMaxNameTries && saved == http::FilePart::SaveResult::kExists; ++attempt) {
    temp = dir + "/" + TempName();
    saved = file.SaveAs(temp, &error);
  }
  if (saved != http::FilePart::SaveResult::kSaved) {
    if (saved == http::FilePart::SaveResult::kWriteFailed) ::unlink(temp.c_str());
    return "";
  }
  std::string stored;
  if (SyncFile(temp).ok()) {
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
      std::string name = StoredName(seconds, file.filename(), attempt);
      // link never replaces a file: a name taken in the meantime is skipped.
      std::string path = dir;
      path.append("/").append(name);
      if (::link(temp.c_str(), path.c_str()) == 0) {
        stored = std::move(name);
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  ::unlink(temp.c_str());
  if (!stored.empty() && !SyncDirectory(dir).ok()) {
    ::unlink((dir + "/" + stored).c_str());
    stored.clear();
  }
  return stored;
}

// A file name fit for a log line: control characters as '?'.
std::string Printable(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

// The upload's fields: the query string first, then the body's value parts.
struct UploadFields {
  http::Values values;
  std::string_view Get(std::string_view key) const { return http::FirstValue(values, key); }
};

}  // namespace

std::unique_ptr<AttachmentHandler> NewAttachmentHandler(Queries& queries, const TemplateManager& tmpl) {
  return std::make_unique<AttachmentHandler>(queries, tmpl);
}

void AttachmentHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w,
            [&](const Context& ctx, const PageParams& p) { return queries_.ListAttachments(ctx, p); });
}

void AttachmentHandler::Archived(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) {
    return queries_.ListArchivedAttachments(ctx, p);
  });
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
  if (!MakeDirs(kAttachmentsDir).ok()) return WriteError(w, 500, "Failed to create attachments directory");
  // The file is in place before its row: a crash between the two leaves a
  // whole file without a row, which start-up reports, never a row without
  // its file.
  const std::string stored = StoreUpload(*file, seconds);
  if (stored.empty()) return WriteError(w, 500, "Failed to save file");
  const std::string path = std::string(kAttachmentsDir) + "/" + stored;

  fields.values.insert(fields.values.end(), form.values.begin(), form.values.end());
  CreateAttachmentParams params;
  params.principle_id = ParseID(fields.Get("principle_id")).value_or(1);
  // Names as the person wrote them, shortened (keeping the extension) to
  // what the columns hold rather than refused with the database's words.
  const std::string client_name = ClientFileName(file->filename());
  params.name = ClientFileName(fields.Get("name"));
  if (params.name.empty()) params.name = client_name;
  params.name = FitNameColumn(params.name);
  params.filename = FitNameColumn(client_name);
  params.file = stored;
  params.type = file->content_type();
  // The column holds 32 bits; a larger file is recorded at the largest size it can hold.
  params.size = static_cast<int32_t>(std::min<int64_t>(file->size(), std::numeric_limits<int32_t>::max()));
  params.description = fields.Get("description");

  AnswerCreate(req, w, tmpl_, kNotices, [&](const Context& ctx) {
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
  ServeByID(req, w, kTexts,
            [&](const Context& ctx, int32_t id) { return queries_.DeleteAttachment(ctx, id); });
}

void CheckAttachmentFiles(const Queries& queries, const Context& ctx) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(kAttachmentsDir, ec)) return;
  auto [files, err] = queries.ListAttachmentFiles(ctx);
  if (!err.ok())
    return Log(LogLevel::kError, "Could not check " + std::string(kAttachmentsDir) + ": " + err.message());
  const std::set<std::string, std::less<>> listed(files.begin(), files.end());
  std::vector<std::string> unlisted;
  int removed = 0;
  fs::directory_iterator it(kAttachmentsDir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kTempPrefix)) {
      // An upload that never finished: nobody has seen it, so it goes, once
      // it is sure that no server is still writing it.
      auto written = it->last_write_time(ec);
      if (!ec && AbandonedUpload(name, written) && fs::remove(it->path(), ec)) ++removed;
      ec.clear();
      continue;
    }
    if (!listed.contains(name)) unlisted.push_back(name);
  }
  if (ec)
    return Log(LogLevel::kError, "Could not check " + std::string(kAttachmentsDir) + ": " + ec.message());
  if (unlisted.empty() && removed == 0) return;
  std::sort(unlisted.begin(), unlisted.end());
  std::string line = "Checked " + std::string(kAttachmentsDir) + ": ";
  if (!unlisted.empty()) {
    // Kept: they are somebody's uploads, and only a person can tell whether
    // they should be attached again or deleted.
    constexpr size_t kNamesShown = 20;
    line += std::to_string(unlisted.size()) + " file(s) with no attachment row, kept (";
    for (size_t i = 0; i < unlisted.size() && i < kNamesShown; ++i) {
      if (i > 0) line += ", ";
      line += Printable(unlisted[i]);
    }
    if (unlisted.size() > kNamesShown)
      line += ", and " + std::to_string(unlisted.size() - kNamesShown) + " more";
    line += ")";
    if (removed > 0) line += "; ";
  }
  if (removed > 0) line += std::to_string(removed) + " unfinished upload(s) removed";
  Log(line);
}

}  // namespace kez

// The principles' pages: the list of principles, and one principle's page
// with its attachments, which are uploaded, listed and downloaded there.
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/integers.h"
#include "handlers/attachment_download.h"
#include "handlers/attachments.h"
#include "handlers/record_pages.h"
#include "handlers/reply.h"
#include "http/form.h"
#include "pages/record_value.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;

namespace {

// Shared by PrincipleShow and PrincipleAttachments, whose id checks answer with the same 400 text.
constexpr std::string_view kInvalidPrinciple = "Invalid principle ID";

// "512 bytes", "482 KB", "1.2 MB": sizes as people read them.
std::string SizeText(int64_t bytes) {
  char buf[32];
  // The buffer size of 32 fits the longest int64 in decimal plus the unit. Sizes are shown in
  // bytes below 1024, then in KB, MB and GB at each further power of 1024.
  if (bytes < 1024) {
    std::snprintf(buf, sizeof buf, "%lld bytes", static_cast<long long>(bytes));
  } else if (bytes < int64_t{1024} * 1024) {
    // Adding 512 rounds to the nearest KB, with halves going up. For example, 1535 gives 1 KB and
    // 1536 gives 2 KB. Just under 1 MB, 1048575 rounds up to "1024 KB".
    std::snprintf(buf, sizeof buf, "%lld KB", static_cast<long long>((bytes + 512) / 1024));
  } else if (bytes < int64_t{1024} * 1024 * 1024) {
    // The MB and GB branches divide in floating point and print one decimal. For example, 1572864
    // bytes gives "1.5 MB".
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / (1024 * 1024 * 1024));
  }
  return buf;
}

// Whether the attachment's stored file is there to be downloaded.
bool FileStored(const Attachment& a) {
  // An attachment whose file name cannot be had counts as not stored. lstat does not follow links
  // and S_ISREG rejects anything but a plain file, so a symlink or a directory of that name also
  // counts as not stored.
  std::optional<std::string> name = StoredFileName(a.file);
  struct stat st {};
  return name && ::lstat((std::string(kAttachmentsDir) + "/" + *name).c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

// Each attachment as {"Attachment": the row, "Size": its size as text,
// "Stored": whether its file can be downloaded}.
templates::Value AttachmentRows(std::vector<Attachment> rows) {
  std::vector<templates::Value> list;
  list.reserve(rows.size());
  // Size and Stored are read from `a` before it is moved into RecordValue below; setting them
  // after the move would read a moved-from row.
  for (Attachment& a : rows) {
    Map row;
    row.Set("Size", SizeText(a.size));
    row.Set("Stored", FileStored(a));
    row.Set("Attachment", RecordValue(std::move(a)));
    list.emplace_back(std::move(row));
  }
  return templates::Value(std::move(list));
}

}  // namespace

void RecordPagesHandler::PrinciplesIndex(http::Request& req, http::ResponseWriter& w) {
  const Context& ctx = req.context();
  auto [rows, err] = queries_.GetAllPrinciples(ctx);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("Principles", RecordsValue(std::move(rows)));
  Render(w, "principles/index.html", data);
}

void RecordPagesHandler::PrincipleShow(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidPrinciple);
  const Context& ctx = req.context();
  auto [principle, err] = queries_.GetPrinciple(ctx, *id);
  // NoRows is compared first so that a missing principle answers 404 rather than falling into the
  // 500 below.
  if (err == NoRows()) return WriteError(w, 404, "Principle not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("Principle", RecordValue(std::move(principle)));
  Render(w, "principles/show.html", data);
}

void RecordPagesHandler::PrincipleAttachments(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidPrinciple);
  const Context& ctx = req.context();
  // Only the exact value "1" selects the archived list; any other value, such as "true", gives the
  // current attachments. The flag is also handed to the template so the panel knows which list it
  // shows.
  const bool archived = http::QueryValue(req, "archived") == "1";
  auto [attachments, err] = archived ? links_.ListPrincipleArchivedAttachments(ctx, *id)
                                     : links_.ListPrincipleAttachments(ctx, *id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("PrincipleID", *id);
  data.Set("Archived", archived);
  data.Set("Attachments", AttachmentRows(std::move(attachments)));
  Render(w, "principles/attachments.html", data);
}

void RecordPagesHandler::RestoreAttachment(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid attachment ID");
  const Context& ctx = req.context();
  // The attachment is read first so that an unknown id answers 404. The row itself is not used
  // afterwards.
  auto [attachment, err] = queries_.GetAttachment(ctx, *id);
  if (err == NoRows()) return WriteError(w, 404, "Attachment not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  if (Error e = links_.RestoreAttachment(Context::Background(), *id); !e.ok())
    return WriteError(w, 500, e.message());
  // Success carries no body; the reply is 204.
  WriteNoContent(w);
}

}  // namespace kez

// GET /attachments/download/{id}: the file stored for an attachment row. The
// file is found from the row alone, never from anything the client sends,
// and always goes out as a download.
#include "handlers/attachment_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <string>

#include "core/integers.h"
#include "core/text.h"
#include "handlers/attachments.h"
#include "handlers/record_pages.h"
#include "handlers/reply.h"

namespace kez {
namespace {

// Bytes of a UTF-8 sequence starting with `lead`, or 0 when it cannot start one.
size_t SequenceLength(unsigned char lead) {
  // 0xc0 and 0xc1 would only start overlong two-byte forms and 0xf5 and above exceed U+10FFFF, so
  // they return 0, as do lone continuation bytes 0x80 to 0xbf.
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

// The name with invalid UTF-8 and control characters replaced by '_'.
std::string CleanName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    size_t n = SequenceLength(c);
    // A sequence cut off by the end of the name counts as invalid.
    bool ok = n > 0 && i + n <= name.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(name[i + k]) & 0xc0) == 0x80;
    if (ok && n == 3) {
      unsigned char c1 = static_cast<unsigned char>(name[i + 1]);
      ok = !(c == 0xe0 && c1 < 0xa0) && !(c == 0xed && c1 >= 0xa0);  // overlong, surrogates
    }
    if (ok && n == 4) {
      unsigned char c1 = static_cast<unsigned char>(name[i + 1]);
      ok = !(c == 0xf0 && c1 < 0x90) && !(c == 0xf4 && c1 >= 0x90);  // overlong, beyond U+10FFFF
    }
    // A bad byte becomes one '_' and the scan resumes at the next byte; for example "a\xffb"
    // becomes "a_b".
    if (!ok) {
      out += '_';
      ++i;
      continue;
    }
    // Slashes and backslashes are replaced too, so the cleaned name has no path separators.
    if (n == 1 && (c < 0x20 || c == 0x7f || c == '/' || c == '\\')) {
      out += '_';
    } else {
      out.append(name.substr(i, n));
    }
    i += n;
  }
  return out;
}

bool IsAttrChar(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// Builds the header with two names: a quoted ASCII-only fallback and a percent-encoded UTF-8 form.
// For "é.pdf" (bytes C3 A9 then ".pdf"), plain is "_.pdf" and extended is "%C3%A9.pdf".
std::string AttachmentDisposition(std::string_view file_name) {
  std::string name = CleanName(file_name);
  // CleanName returns "" only for empty input, and that case still gets a name.
  if (name.empty()) name = "attachment";
  std::string plain, extended;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // One '_' for each character outside printable ASCII (its lead byte).
    if (c < 0x80 || (c & 0xc0) != 0x80) {
      // Quote, backslash and '%' cannot break the quoted string or be read as encoding.
      plain += c < 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '%' ? '_' : ch;
    }
    if (IsAttrChar(c)) {
      extended += ch;
    } else {
      extended += '%';
      extended += kUpperHexDigits[c >> 4];
      extended += kUpperHexDigits[c & 15];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + extended;
}

// Drops parameters after ';', removes blanks and lowercases, then accepts only exact matches or
// the office prefixes; for example "Text/Plain; charset=utf-8" goes out as "text/plain" and
// "text/html" as application/octet-stream.
std::string DownloadContentType(std::string_view recorded) {
  std::string type;
  for (char c : recorded.substr(0, recorded.find(';'))) {
    if (c != ' ' && c != '\t') type += ToLowerAscii(c);
  }
  static constexpr std::array<std::string_view, 14> kSafe = {"application/pdf",
                                                             "image/png",
                                                             "image/jpeg",
                                                             "image/gif",
                                                             "image/webp",
                                                             "text/plain",
                                                             "text/csv",
                                                             "application/zip",
                                                             "application/msword",
                                                             "application/vnd.ms-excel",
                                                             "application/vnd.ms-powerpoint",
                                                             "application/rtf",
                                                             "application/x-7z-compressed",
                                                             "application/gzip"};
  for (std::string_view safe : kSafe) {
    if (type == safe) return type;
  }
  // Office documents: word processing, spreadsheets and slides of both families.
  for (std::string_view prefix :
       {"application/vnd.openxmlformats-officedocument.", "application/vnd.oasis.opendocument."}) {
    // Besides the prefix, something must follow it and only lowercase letters, digits, '.', '-'
    // and '/' may appear.
    if (type.starts_with(prefix) && type.size() > prefix.size() &&
        type.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-/") == std::string::npos) {
      return type;
    }
  }
  return "application/octet-stream";
}

// Strips one leading "attachments_files/", then refuses empty, "." and "..", and any remaining '/'
// or NUL; "attachments_files/a.pdf" gives "a.pdf" and "attachments_files/x/y" gives nullopt.
std::optional<std::string> StoredFileName(std::string_view file_column) {
  constexpr std::string_view kFolder = "attachments_files/";
  if (file_column.starts_with(kFolder)) file_column.remove_prefix(kFolder.size());
  if (file_column.empty() || file_column == "." || file_column == ".." ||
      file_column.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(file_column);
}

void RecordPagesHandler::DownloadAttachment(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid attachment ID");
  const Context& ctx = req.context();
  auto [attachment, err] = queries_.GetAttachment(ctx, *id);
  if (err == NoRows()) return WriteError(w, 404, "Attachment not found");
  if (!err.ok()) return WriteError(w, 500, err.message());

  // A column value that cannot name a file directly in the directory gets the same 404 as a
  // missing file.
  std::optional<std::string> stored = StoredFileName(attachment.file);
  if (!stored) return WriteError(w, 404, "File not found");
  std::string path = std::string(kAttachmentsDir) + "/" + *stored;
  // No link is followed: only a plain file inside the directory is sent.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return WriteError(w, 404, "File not found");
  struct stat st {};
  // fstat on the opened descriptor checks the same file that is then read; directories, devices
  // and pipes get 404.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return WriteError(w, 404, "File not found");
  }

  http::Headers& h = w.header();
  h.Set("Content-Type", DownloadContentType(attachment.type));
  h.Set("Content-Disposition",
        AttachmentDisposition(attachment.filename.empty() ? *stored : attachment.filename));
  // The length comes from fstat taken before reading, so it is the size at open time.
  h.Set("Content-Length", std::to_string(st.st_size));
  h.Set("X-Content-Type-Options", "nosniff");
  // Even a browser that ignored the disposition would run nothing from it.
  h.Set("Content-Security-Policy", "default-src 'none'; sandbox");
  h.Set("Cache-Control", "private, no-cache");
  w.WriteHeader(200);
  std::string buf(64 * 1024, '\0');
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    // Stops at end of file, a read error or a failed Write; the status is already sent by then, so
    // a failure just cuts the body short.
    if (n <= 0 || !w.Write(std::string_view(buf.data(), static_cast<size_t>(n)))) break;
  }
  ::close(fd);
}

}  // namespace kez

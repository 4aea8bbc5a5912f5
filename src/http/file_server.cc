/*
 * Builds a handler that maps the request path after a prefix to a file beneath a root directory.
 * The handler resolves the path with realpath, refuses anything outside the root, and redirects to
 * add or drop a trailing slash. A directory is answered with its index.html or a sorted listing.
 * ServeFile answers If-Modified-Since with 304 and takes the content type from the extension, or
 * from sniffing the first 512 bytes. It honours one byte range and streams the file with pread.
 */
#include "http/file_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "core/integers.h"
#include "core/text.h"
#include "http/path.h"
#include "http/sniff.h"

namespace kez::http {
namespace {

std::string FormatHttpDate(std::time_t t) {
  std::tm tm{};
  // The reentrant form fills the caller's struct, and the result is in UTC as the GMT format
  // requires.
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  std::tm tm{};
  std::string s(text);
  const char* end = strptime(s.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  // Text left over after the format, or a date in another format, yields nullopt, so the header is
  // ignored and the full file is sent.
  if (!end || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC, mirroring gmtime_r in FormatHttpDate.
  return timegm(&tm);
}

void PlainError(ResponseWriter& w, int status, std::string_view text) {
  w.header().Set("Content-Type", "text/plain; charset=utf-8");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(status);
  w.Write(std::string(text) + "\n");
}

void Redirect(ResponseWriter& w, const std::string& location) {
  // Escaping keeps names with spaces, '?' or '#' intact in the header.
  w.header().Set("Location", EscapePath(location));
  w.WriteHeader(301);
}

// Resolves symbolic links and checks that the result stays inside `root`.
std::optional<std::string> Contained(const std::string& root_real, const std::string& path) {
  char buf[PATH_MAX];
  // realpath fails on missing paths too, so a missing file also ends in a 404.
  if (!realpath(path.c_str(), buf)) return std::nullopt;
  std::string real = buf;
  // Comparing with a trailing '/' keeps a sibling such as "/srv/www2" from passing as inside
  // "/srv/www".
  if (real != root_real && !real.starts_with(root_real + "/")) return std::nullopt;
  return real;
}

struct Range {
  off_t start, length;
};

// Parses a single "bytes=a-b" range against `size`. nullopt: no usable Range
// header (serve it all); a negative length: unsatisfiable.
std::optional<Range> ParseRange(std::string_view header, off_t size) {
  if (!header.starts_with("bytes=")) return std::nullopt;
  std::string_view spec = header.substr(6);
  if (spec.find(',') != std::string_view::npos) return std::nullopt;  // several: send it all
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view t, off_t* out) {
    // Eighteen digits stay below 2^63, so ParseInt64 cannot overflow here.
    if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    *out = static_cast<off_t>(*ParseInt64(t));  // at most 18 digits: always fits
    return true;
  };
  std::string_view a = spec.substr(0, dash), b = spec.substr(dash + 1);
  off_t first = 0, last = 0;
  if (a.empty()) {
    if (!number(b, &last)) return std::nullopt;
    // "bytes=-0" asks for no bytes at all, which is unsatisfiable.
    if (last == 0) return Range{0, -1};
    if (last > size) last = size;
    // Example: with size 1000, "bytes=-100" gives start 900 and length 100, and "bytes=-5000" is
    // clamped to the whole file.
    return Range{size - last, last};
  }
  if (!number(a, &first)) return std::nullopt;
  // A start at or past the end is unsatisfiable, which covers every range on an empty file.
  if (first >= size) return Range{0, -1};
  if (b.empty()) return Range{first, size - first};
  if (!number(b, &last) || last < first) return std::nullopt;
  if (last >= size) last = size - 1;
  // Example: with size 50, "bytes=10-19" gives start 10 and length 10, and "bytes=10-99999" clamps
  // last to 49, giving length 40.
  return Range{first, last - first + 1};
}

void ServeDirectory(const std::string& dir, ResponseWriter& w) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      std::string path = dir;
      path.append("/").append(name);
      // stat follows symbolic links, so a link to a directory is listed with a trailing '/'.
      if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) name += "/";
      names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string body = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
  for (const auto& n : names) {
    // The name is escaped for the URL and then for HTML, so quotes or '<' in a name cannot break
    // the markup.
    body += "<a href=\"" + HtmlEscape(EscapePath(n)) + "\">" + HtmlEscape(n) + "</a>\n";
  }
  body += "</pre>\n";
  w.header().Set("Content-Type", "text/html; charset=utf-8");
  w.Write(body);
}

void ServeFile(const Request& req, const std::string& file, const struct stat& st, ResponseWriter& w) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PlainError(w, 404, "404 page not found");
  std::string modified = FormatHttpDate(st.st_mtime);
  // Only a date at or after the file's modification second gives a 304; an unparsable or missing
  // header sends the file as usual.
  if (auto since = ParseHttpDate(req.headers.Get("If-Modified-Since")); since && st.st_mtime <= *since) {
    close(fd);
    w.header().Set("Last-Modified", modified);
    w.WriteHeader(304);
    return;
  }
  std::string type(ContentTypeByExtension(file));
  if (type.empty()) {
    char head[512];
    // A short or failed read sniffs fewer bytes, or none.
    ssize_t n = pread(fd, head, sizeof head, 0);
    type = DetectContentType(std::string_view(head, n > 0 ? static_cast<size_t>(n) : 0));
  }
  w.header().Set("Content-Type", type);
  w.header().Set("Last-Modified", modified);
  w.header().Set("Accept-Ranges", "bytes");
  off_t start = 0, length = st.st_size;
  int status = 200;
  if (auto range = ParseRange(req.headers.Get("Range"), st.st_size)) {
    if (range->length < 0) {
      close(fd);
      w.header().Set("Content-Range", "bytes */" + std::to_string(st.st_size));
      return PlainError(w, 416, "invalid range: failed to overlap");
    }
    start = range->start;
    length = range->length;
    status = 206;
    w.header().Set("Content-Range", "bytes " + std::to_string(start) + "-" +
                                        std::to_string(start + length - 1) + "/" +
                                        std::to_string(st.st_size));
  }
  w.header().Set("Content-Length", std::to_string(length));
  w.WriteHeader(status);
  // HEAD receives the same headers, Content-Length included, but no body.
  if (req.method == "HEAD") {
    close(fd);
    return;
  }
  std::string buf(64 * 1024, '\0');
  while (length > 0) {
    ssize_t n =
        pread(fd, buf.data(), static_cast<size_t>(std::min(length, static_cast<off_t>(buf.size()))), start);
    // The status and length are already sent, so a file shorter than stat reported, or a failed
    // write, just ends the body early.
    if (n <= 0) break;
    if (!w.Write(std::string_view(buf.data(), static_cast<size_t>(n)))) break;
    start += n;
    length -= n;
  }
  close(fd);
}

}  // namespace

HandlerFunc FileServer(std::string prefix, std::string dir) {
  return [prefix = std::move(prefix), dir = std::move(dir)](Request& req, ResponseWriter& w) {
    // The min turns a path shorter than the prefix into an empty rest, which means the root
    // itself.
    std::string rest = req.path.substr(std::min(prefix.size(), req.path.size()));
    char buf[PATH_MAX];
    // The root is resolved on every request, so a missing or removed directory answers 404.
    if (!realpath(dir.c_str(), buf)) return PlainError(w, 404, "404 page not found");
    std::string root = buf;
    std::string full = root + "/" + rest;
    auto real = Contained(root, full);
    struct stat st {};
    if (!real || stat(real->c_str(), &st) != 0) return PlainError(w, 404, "404 page not found");
    // The redirect is relative to the last segment: for "/static/docs" the target "docs/" resolves
    // to "/static/docs/".
    std::string base = req.path.substr(req.path.rfind('/') + 1);
    if (S_ISDIR(st.st_mode)) {
      if (!req.path.ends_with("/")) return Redirect(w, base + "/");
      struct stat index {};
      std::string index_path = *real + "/index.html";
      // The index is checked for containment as well, because index.html may itself be a link
      // pointing out of the root.
      if (Contained(root, index_path) && stat(index_path.c_str(), &index) == 0 && S_ISREG(index.st_mode)) {
        return ServeFile(req, index_path, index, w);
      }
      return ServeDirectory(*real, w);
    }
    if (req.path.ends_with("/")) {
      // A file asked for as a directory: point at the file itself.
      std::string trimmed = req.path.substr(0, req.path.size() - 1);
      // Example: "/static/a.txt/" trims to "/static/a.txt", and "../a.txt" resolved against the
      // slashed path gives "/static/a.txt".
      return Redirect(w, "../" + trimmed.substr(trimmed.rfind('/') + 1));
    }
    if (!S_ISREG(st.st_mode)) return PlainError(w, 404, "404 page not found");
    ServeFile(req, *real, st, w);
  };
}

}  // namespace kez::http

/*
 * Guesses a MIME type for data in three stages: a fixed list of leading byte signatures, then an
 * HTML tag or XML declaration after leading whitespace, then a scan for binary bytes.
 * ContentTypeByExtension maps a filename's last extension, case-insensitively, through a fixed
 * table. Both return an empty view or a default when nothing matches.
 */
#include "http/sniff.h"

#include <array>

#include "core/text.h"

namespace kez::http {
namespace {

bool IsWhitespace(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// HTML is recognised by a leading tag, compared without regard to case and
// followed by a blank or '>'.
bool StartsWithHtmlTag(std::string_view data) {
  static constexpr std::array<std::string_view, 17> kTags = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  for (auto tag : kTags) {
    // A byte must follow the tag so it can be checked; "<p" as the whole of data does not count.
    if (data.size() <= tag.size()) continue;
    bool same = EqualsIgnoreCase(data.substr(0, tag.size()), tag);
    char next = data[tag.size()];
    if (same && (next == ' ' || next == '>')) return true;
  }
  return false;
}

bool IsBinaryByte(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

std::string_view DetectContentType(std::string_view data) {
  // Only the first 512 bytes are examined, so a binary byte further on does not change the result.
  if (data.size() > 512) data = data.substr(0, 512);
  struct Signature {
    std::string_view prefix;
    std::string_view type;
  };
  static constexpr std::array<Signature, 10> kSignatures = {{
      {"%PDF-", "application/pdf"},
      {"%!PS-Adobe-", "application/postscript"},
      {"\xFE\xFF", "text/plain; charset=utf-16be"},
      {"\xFF\xFE", "text/plain; charset=utf-16le"},
      {"\xEF\xBB\xBF", "text/plain; charset=utf-8"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\x89PNG\x0D\x0A\x1A\x0A", "image/png"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"PK\x03\x04", "application/zip"},
  }};
  // Signatures are tried in order, first match wins, before whitespace is skipped, so a leading
  // blank hides them.
  for (const auto& sig : kSignatures) {
    if (data.starts_with(sig.prefix)) return sig.type;
  }
  size_t i = 0;
  while (i < data.size() && IsWhitespace(static_cast<unsigned char>(data[i]))) ++i;
  std::string_view rest = data.substr(i);
  if (StartsWithHtmlTag(rest)) return "text/html; charset=utf-8";
  if (rest.starts_with("<?xml")) return "text/xml; charset=utf-8";
  // The binary scan runs over data from its start, including any skipped whitespace.
  for (unsigned char c : data) {
    if (IsBinaryByte(c)) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

std::string_view ContentTypeByExtension(std::string_view filename) {
  size_t dot = filename.rfind('.');
  size_t slash = filename.rfind('/');
  // A dot before the last slash belongs to a directory, e.g. "a.d/file" yields an empty view;
  // "x.tar.gz" is looked up as ".gz".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext;
  // The extension keeps its dot and is lowercased, so "LOGO.PNG" matches ".png".
  for (char c : filename.substr(dot)) ext.push_back(ToLowerAscii(c));
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr std::array<Entry, 20> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/vnd.microsoft.icon"},
      {".webp", "image/webp"},
      {".pdf", "application/pdf"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "text/xml; charset=utf-8"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".map", "application/json"},
  }};
  for (const auto& e : kTypes) {
    if (e.ext == ext) return e.type;
  }
  return "";
}

}  // namespace kez::http

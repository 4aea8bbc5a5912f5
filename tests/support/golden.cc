/*
 * Provides shared hostile inputs and a golden-file check for reply tests. GoldenReplies appends
 * each case to text_ as a block of name, status line and body. Check then writes text_ to a file
 * under the source tree, or compares it with that file and reports the case and byte where they
 * first differ. Visible makes those bytes readable in the failure message. PercentEncode and
 * SqlHex carry arbitrary test texts into URLs and SQL.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kez::testing {

namespace {

std::string ProjectPath(const std::string& relative) { return std::string(KEZ_SOURCE_DIR) + "/" + relative; }

// A stretch of bytes with control characters and non-ASCII bytes visible.
std::string Visible(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    // Newline and tab become escapes, other bytes below 0x20 or from 0x7f up become \xNN, so the
    // UTF-8 lead byte 0xc3 reads "\xc3".
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& HostileTexts() {
  static const std::vector<std::pair<std::string, std::string>> kTexts = {
      {"plain", "Acme Pumps 3"},
      {"markup", "<b>Bold</b> & <i>more</i> &amp;"},
      {"quotes", "O'Brien \"the\" `best`"},
      {"backslashes", "C:\\dir\\ \\' \\\" \\\\"},
      {"script end", "</script><script>alert(1)</script><!--"},
      {"script specials", "a+b=c / d; e(f) {g} [h] $i ?j #k %l"},
      {"non-ascii", "Zürich – 東京 ✓ 😀"},
      {"line separators", "a\u2028b\u2029c"},
      {"controls", "tab\tlf\ncr\rx\x01y\x1fz\x7f"},
      {"nul", std::string("a\0b", 3)},
      {"empty", ""},
      {"long",
       [] {
         // Repeats the markup piece until the text has at least 240 bytes, then keeps exactly 240.
         std::string s;
         while (s.size() < 240) s += "<a href='x'>&\"+</a> ";
         return s.substr(0, 240);
       }()},
  };
  return kTexts;
}

void GoldenReplies::Add(const std::string& name, const HttpReply& reply) {
  // One block per case: "=== name", then status and Content-Type on one line, then the body and a
  // newline, e.g. "=== plain\n200 text/html\n<p>..</p>\n".
  text_ += "=== " + name + "\n" + std::to_string(reply.status) + " " + reply.Header("Content-Type") + "\n" +
           reply.body + "\n";
}

void GoldenReplies::Check() const {
  const std::string path = ProjectPath(file_);
  const char* record = std::getenv("KEZ_GOLDEN_RECORD");
  // Only the exact value "1" records; any other value, or none, compares.
  if (record != nullptr && std::string(record) == "1") {
    std::ofstream out(path, std::ios::binary);
    out << text_;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden file " << path << " (record it with KEZ_GOLDEN_RECORD=1)";
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string golden = ss.str();
  if (golden == text_) return;
  size_t at = 0;
  while (at < golden.size() && at < text_.size() && golden[at] == text_[at]) ++at;
  // rfind finds the last case header starting at or before the first differing byte; skipping its
  // newline gives the start of "=== name", and with none found the difference lies in the first
  // case at byte 0.
  size_t header = golden.rfind("\n=== ", at);
  header = header == std::string::npos ? 0 : header + 1;
  std::string name = golden.substr(header, golden.find('\n', header) - header);
  // Both excerpts start 60 bytes before the difference at the same offset and run 160 bytes, so
  // the two lines align byte for byte.
  size_t from = at < 60 ? 0 : at - 60;
  ADD_FAILURE() << file_ << ": the reply differs from the golden bytes in case \"" << name << "\" at byte "
                << at << "\n  golden: " << Visible(std::string_view(golden).substr(from, 160))
                << "\n  actual: " << Visible(std::string_view(text_).substr(from, 160));
}

std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      // Every other byte becomes two uppercase hex digits: a space gives %20, and UTF-8 "é" gives
      // %C3%A9.
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

std::string SqlHex(const std::string& text) {
  // Empty text gives a plain empty string literal instead of a hex literal.
  if (text.empty()) return "''";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "X'";
  // Two hex digits per byte, so "ab" becomes X'6162'.
  for (unsigned char c : text) out += {kHex[c >> 4], kHex[c & 15]};
  return out + "'";
}

}  // namespace kez::testing

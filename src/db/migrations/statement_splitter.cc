#include "db/migrations/statement_splitter.h"

#include <cstddef>

namespace kez::migrations {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// "--" starts a comment only when a blank or control character (or the end
// of the text) follows it, as the server reads it: "1--1" is arithmetic.
bool DashCommentAt(std::string_view sql, size_t i) {
  if (sql.compare(i, 2, "--") != 0) return false;
  return i + 2 >= sql.size() || static_cast<unsigned char>(sql[i + 2]) <= ' ';
}

int LineOf(std::string_view sql, size_t pos) {
  int line = 1;
  for (size_t i = 0; i < pos; ++i) line += sql[i] == '\n' ? 1 : 0;
  return line;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Result<std::vector<std::string>> SplitStatements(std::string_view sql) {
  Result<std::vector<std::string>> out;
  // start: where the statement's first significant character is, npos while
  // only blanks and comments have been seen since the last ';'.
  size_t start = std::string_view::npos;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '#' || DashCommentAt(sql, i)) {
      size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      if (end == std::string_view::npos) {
        out.error = Error("comment opened on line " + std::to_string(LineOf(sql, i)) + " is not closed");
        return out;
      }
      i = end + 2;
      continue;
    }
    if (c == ';') {
      if (start != std::string_view::npos) {
        out.value.emplace_back(TrimEnd(sql.substr(start, i - start)));
        start = std::string_view::npos;
      }
      ++i;
      continue;
    }
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (start == std::string_view::npos) start = i;
    if (c == '\'' || c == '"' || c == '`') {
      size_t open = i++;
      bool closed = false;
      while (i < sql.size()) {
        if (sql[i] == '\\' && c != '`') {
          i += 2;  // the escaped character, whatever it is
        } else if (sql[i] == c) {
          // A doubled quote stands for the quote itself.
          if (i + 1 < sql.size() && sql[i + 1] == c) {
            i += 2;
          } else {
            ++i;
            closed = true;
            break;
          }
        } else {
          ++i;
        }
      }
      if (!closed) {
        std::string what = c == '`' ? "quoted name" : "string";
        out.error = Error(what + " opened on line " + std::to_string(LineOf(sql, open)) + " is not closed");
        return out;
      }
      continue;
    }
    ++i;
  }
  if (start != std::string_view::npos) out.value.emplace_back(TrimEnd(sql.substr(start)));
  return out;
}

}  // namespace kez::migrations

/*
 * Reads settings from the process environment and from .env text. getEnv treats an empty value as
 * unset, ParseDotEnv turns file text into a name-to-value map or rejects the whole text, and
 * LoadDotEnv reads a file, parses it and then copies its pairs into the environment without
 * overwriting what is already there. ParseSeconds and ParseCount accept digit-only text up to an
 * upper bound, and FlagSetting maps word forms of yes and no and stops the program on anything
 * else.
 */
#include "server/env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/text.h"

namespace kez {
namespace {

// A name starts with a letter, '_' or '.', and digits are allowed only after the first character,
// so "DB_2" is accepted and "2DB" is rejected.
bool IsNameChar(char c, bool first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' ||
         (!first && c >= '0' && c <= '9');
}

// Blanks around names and values; a line may also end in the carriage
// return of a file written on Windows.
std::string_view TrimLine(std::string_view s) { return TrimRight(TrimLeft(s), " \t\r"); }

}  // namespace

std::string getEnv(const std::string& key, const std::string& default_value) {
  const char* v = std::getenv(key.c_str());
  if (v == nullptr || *v == '\0') return default_value;
  return v;
}

std::optional<std::map<std::string, std::string>> ParseDotEnv(std::string_view text) {
  std::map<std::string, std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = TrimLine(text.substr(pos, eol - pos));
    // pos moves past the newline before the continue below, so blank and comment lines still
    // advance; a last line with no '\n' ends at text.size().
    pos = eol + 1;
    if (line.empty() || line.front() == '#') continue;
    // The prefix is stripped only together with its space, so "exportX=1" stays a plain name, and
    // the remainder is trimmed again.
    if (line.starts_with("export ")) line = TrimLine(line.substr(7));
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view name = TrimLine(line.substr(0, eq));
    if (name.empty()) return std::nullopt;
    for (size_t i = 0; i < name.size(); ++i) {
      if (!IsNameChar(name[i], i == 0)) return std::nullopt;
    }
    std::string_view raw = TrimLine(line.substr(eq + 1));
    std::string value;
    if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
      char quote = raw.front();
      size_t i = 1;
      bool closed = false;
      for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == quote) {
          closed = true;
          break;
        }
        if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
          char n = raw[++i];
          value.push_back(n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n);
          continue;
        }
        value.push_back(c);
      }
      if (!closed) return std::nullopt;
      // After the closing quote only blanks or a comment may follow: "a" # note is accepted, "a"b
      // is rejected.
      std::string_view rest = TrimLine(raw.substr(i + 1));
      if (!rest.empty() && rest.front() != '#') return std::nullopt;
    } else {
      // An unquoted value ends at the first " #", so a#b keeps its hash while a #b becomes a; when
      // find gives npos, substr keeps the whole value.
      size_t hash = raw.find(" #");
      value = std::string(TrimLine(raw.substr(0, hash)));
    }
    // A later line with the same name replaces the earlier one.
    out[std::string(name)] = value;
  }
  return out;
}

std::optional<unsigned> ParseSeconds(std::string_view text) {
  constexpr unsigned kDay = 24 * 60 * 60;
  // Six digits at most keep the sum far from unsigned overflow; 86400 is accepted, 86401 rejected.
  if (text.empty() || text.size() > 6) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > kDay) return std::nullopt;
  return value;
}

std::optional<size_t> ParseCount(std::string_view text, size_t max) {
  // Nineteen digits stay below 2^64, about 1.8e19, so with a 64-bit size_t the sum cannot wrap
  // before the max check.
  if (text.empty() || text.size() > 19) return std::nullopt;
  size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

bool LoadDotEnv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  // The whole text is parsed before any setenv, so a malformed line leaves the environment
  // unchanged.
  auto vars = ParseDotEnv(ss.str());
  if (!vars) return false;
  for (const auto& [k, v] : *vars) setenv(k.c_str(), v.c_str(), /*overwrite=*/0);
  return true;
}

bool FlagSetting(const std::string& name, bool default_value) {
  std::string text = getEnv(name, "");
  if (text.empty()) return default_value;
  if (text == "1" || text == "true" || text == "yes" || text == "on") return true;
  if (text == "0" || text == "false" || text == "no" || text == "off") return false;
  Fatal("Invalid " + name + " \"" + text + "\": expected 1 or 0");
}

}  // namespace kez

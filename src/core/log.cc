#include "core/log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace kez {

namespace {

// Messages carry texts from clients and the database; a line break or other
// control character in them is written as an escape, so that one message
// stays one line and no text can pass for a line of its own.
void AppendOneLine(std::string_view message, std::string* line) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : message) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      *line += "\\n";
    } else if (c == '\r') {
      *line += "\\r";
    } else if ((u < 0x20 && c != '\t') || u == 0x7f) {
      *line += "\\x";
      *line += kHex[u >> 4];
      *line += kHex[u & 0xf];
    } else {
      *line += c;
    }
  }
}

}  // namespace

void Log(std::string_view message) {
  static std::mutex mu;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
  std::string line = stamp;
  if (message.ends_with('\n')) message.remove_suffix(1);
  AppendOneLine(message, &line);
  line += '\n';
  std::lock_guard lock(mu);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void Fatal(std::string_view message) {
  Log(message);
  std::exit(1);
}

}  // namespace kez

#include "core/log.h"

#include <sys/stat.h>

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

// True when standard error is the journal's stream: systemd sets
// JOURNAL_STREAM to its "device:inode", which a redirected stderr no longer
// matches.
bool StderrIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  unsigned long long dev = 0;
  unsigned long long ino = 0;
  if (std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
  struct stat st {};
  if (::fstat(2, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == dev &&
         static_cast<unsigned long long>(st.st_ino) == ino;
}

}  // namespace

void Log(std::string_view message) { Log(LogLevel::kInfo, message); }

void Log(LogLevel level, std::string_view message) {
  static std::mutex mu;
  static const bool kJournal = StderrIsJournal();
  // The stamp changes once a second; each thread formats it only then (an
  // access log writes a line for every request).
  thread_local std::time_t stamped_at = -1;
  thread_local char stamp[32];
  if (std::time_t now = std::time(nullptr); now != stamped_at) {
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &tm);
    stamped_at = now;
  }
  std::string line;
  if (kJournal) {
    line += '<';
    line += static_cast<char>('0' + static_cast<int>(level));
    line += '>';
  }
  line += stamp;
  if (message.ends_with('\n')) message.remove_suffix(1);
  AppendOneLine(message, &line);
  line += '\n';
  std::lock_guard lock(mu);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void Fatal(std::string_view message) {
  Log(LogLevel::kError, message);
  std::exit(1);
}

}  // namespace kez

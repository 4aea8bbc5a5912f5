// The process's one log: a line per message on standard error, each starting
// with the local date and time ("2024/03/07 14:05:09 "). Used by start-up and
// by the handlers that record their failures. Safe from any thread.
//
// Each line has a priority. When standard error is the systemd journal
// (JOURNAL_STREAM names it), a line starts with the syslog prefix "<N>" of
// its priority, which journald reads and strips, so `journalctl -p warning`
// shows the warnings and errors; elsewhere the lines are as they always were.
#pragma once

#include <string_view>

namespace kez {

// syslog's numbers, as journald reads them.
enum class LogLevel { kError = 3, kWarning = 4, kNotice = 5, kInfo = 6, kDebug = 7 };

void Log(std::string_view message);  // at kInfo
void Log(LogLevel level, std::string_view message);
// Logs `message` as an error and exits the process with status 1.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace kez

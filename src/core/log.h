// The process's one log: a line per message on standard error, each starting
// with the local date and time ("2024/03/07 14:05:09 "). Used by start-up and
// by the handlers that record their failures. Safe from any thread.
#pragma once

#include <string_view>

namespace kez {

void Log(std::string_view message);
// Logs `message` and exits the process with status 1.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace kez

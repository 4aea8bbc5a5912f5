/*
 * Runs shell commands for tests and collects what they print, plus the quoting their arguments
 * need and the entity undoing their XML output needs. RunCommand is the base: CommandOutput keeps
 * only its text, and ShellQuoted makes arguments safe to splice into the command string passed to
 * it.
 */
#include "support/command.h"

#include <sys/wait.h>

#include <cstdio>
#include <utility>

namespace kez::testing {

CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = popen(command.c_str(), "r");
  // When popen itself fails, the result keeps status -1 and empty output.
  if (pipe == nullptr) return run;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, so a command ended by a signal is reported as -1 rather than as
  // an exit code.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string CommandOutput(const std::string& command) { return RunCommand(command).out; }

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens it, so O'Brien becomes 'O'\''Brien'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string XmlUnescaped(std::string text) {
  // &amp; is undone last so that "&amp;lt;" ends as the text "&lt;" and not as "<".
  const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
                                                          {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    // The search resumes one past the replacement, so the character just written is not matched
    // again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, std::string(from).size(), to);
    }
  }
  return text;
}

}  // namespace kez::testing

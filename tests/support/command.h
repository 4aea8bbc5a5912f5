// Running a command-line tool from a test (pdftotext, pdftoppm, kez-admin)
// and reading what it prints, plus the quoting and unescaping those tools need.
#pragma once

#include <string>

namespace kez::testing {

struct CommandRun {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;  // standard output (and whatever the command redirected into it)
};

// Runs `command` through the shell and collects its standard output.
CommandRun RunCommand(const std::string& command);

// The standard output alone, for tools whose status tells nothing more.
std::string CommandOutput(const std::string& command);

// `text` as one shell word, whatever quotes it holds.
std::string ShellQuoted(const std::string& text);

// Text from pdftotext's XML/HTML output with its character entities undone.
std::string XmlUnescaped(std::string text);

}  // namespace kez::testing

/*
 * Runs the sink script as a child Python process in a new temporary folder, takes its port from a
 * file the script writes there, and reads back the messages it stores there as numbered JSON
 * files. The destructor stops the child and deletes the folder with everything in it.
 */
#include "support/smtp_sink.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kez::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

SmtpSink::SmtpSink(const std::string& refuse) {
  char tmpl[] = "/tmp/kez-smtp-sink.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return;
  folder_ = tmpl;
  const std::string script = std::string(KEZ_SOURCE_DIR) + "/tests/support/smtp_sink.py";
  const std::string port_file = folder_ + "/port";
  pid_ = fork();
  if (pid_ == 0) {
    if (refuse.empty()) {
      execl("/usr/bin/python3", "python3", script.c_str(), "--dir", folder_.c_str(), "--port-file",
            port_file.c_str(), static_cast<char*>(nullptr));
    } else {
      execl("/usr/bin/python3", "python3", script.c_str(), "--dir", folder_.c_str(), "--port-file",
            port_file.c_str(), "--refuse", refuse.c_str(), static_cast<char*>(nullptr));
    }
    // Reached only when execl fails, so the child ends at once with status 127.
    _exit(127);
  }
  // Polls every 20 ms for up to 20 seconds; a child that exits first is reaped and pid_ cleared so
  // the destructor does not signal it, and on timeout or early exit port_ stays 0.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = ReadFile(port_file);
    if (!text.empty()) {
      port_ = std::stoi(text);
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SmtpSink::~SmtpSink() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::vector<nlohmann::json> SmtpSink::Messages(size_t count, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::vector<nlohmann::json> out;
    // Reading stops at the first missing or empty file: with 1.json and 2.json present and no
    // 3.json, two messages come back.
    for (int n = 1;; ++n) {
      std::string text = ReadFile(folder_ + "/" + std::to_string(n) + ".json");
      if (text.empty()) break;
      out.push_back(nlohmann::json::parse(text));
    }
    // With count 0 the first scan returns at once, whatever it found.
    if (out.size() >= count || std::chrono::steady_clock::now() >= deadline) return out;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace kez::testing

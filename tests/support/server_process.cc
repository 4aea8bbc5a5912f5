/*
 * Starts the server binary as a child process with its standard error written to a temporary log
 * file, then signals and watches it from the test. The constructor picks a free port and retries
 * Start when the log shows the server failed to start. Start forks, sets the environment and
 * working directory in the child, then polls the log and the port until the server answers.
 * WaitExit caches the exit status once the child is reaped; Signal, Stop and Kill check it so they
 * leave an exited child alone. Stop also fails the test when the log holds a sanitizer report.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace kez::testing {

// Binding port 0 lets the kernel pick a free loopback port, which is read back before the socket
// is closed; it is known to be free only at that moment.
int ServerProcess::FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

ServerProcess::ServerProcess(ServerOptions options) {
  // A free port may be taken by a parallel test between our probe and the
  // server's bind: when the server reports exactly that, try another one.
  bool own_port = !options.env.count("PORT");
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (own_port) options.env["PORT"] = std::to_string(FreePort());
    Start(options);
    // Stops retrying once ready, when the caller fixed PORT (a new try would use the same port),
    // or when readiness is not awaited.
    if (ready_ || !own_port || !options.wait_ready) return;
    // Only a start failure in the log is retried; any other failure returns after the first try.
    if (Log().find("Failed to start server:") == std::string::npos) return;
    // exit_status_ is reset because WaitExit returns a cached status at once, which would make the
    // next Start see the old child's exit.
    unlink(log_path_.c_str());
    exit_status_ = -1;
  }
}

void ServerProcess::Start(const ServerOptions& options) {
  port_ = std::stoi(options.env.at("PORT"));
  char tmpl[] = "/tmp/kez-server-log.XXXXXX";
  int log_fd = mkstemp(tmpl);
  log_path_ = tmpl;
  std::string workdir = options.workdir.empty() ? KEZ_SOURCE_DIR : options.workdir;
  pid_ = fork();
  if (pid_ == 0) {
    // In the child, standard error goes to the log and standard input comes from /dev/null;
    // standard output is inherited.
    dup2(log_fd, 2);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    // A failed chdir or exec exits 127, which WaitExit then reports.
    if (chdir(workdir.c_str()) != 0) _exit(127);
    // Drops inherited settings so that only options.env reaches the server.
    if (options.clear_db_env) {
      for (const char* k :
           {"DB_HOST", "DB_PORT", "DB_USER", "DB_PASSWORD", "DB_NAME", "PORT", "PDF_OUTPUT_DIR"})
        unsetenv(k);
    }
    for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
    execl(KEZ_SERVER_BINARY, KEZ_SERVER_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its copy; the child keeps writing through its own.
  close(log_fd);
  if (!options.wait_ready) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // An early exit ends the wait with ready_ left false.
    if (WaitExit(0) >= 0) return;
    // The port is probed only after the server has logged that it is starting.
    if (Log().find("Starting server on port") != std::string::npos) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port_));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      close(fd);
      // Something answered; make sure it is this server and not another
      // test's that holds the port while ours fails to bind.
      if (ok && WaitExit(100) < 0) {
        ready_ = true;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ServerProcess::~ServerProcess() {
  Stop();
  unlink(log_path_.c_str());
}

int ServerProcess::WaitExit(int timeout_ms) {
  // Returns the cached status once reaped; with no live child (pid_ 0 or less) it returns
  // exit_status_ unchanged.
  if (exit_status_ >= 0 || pid_ <= 0) return exit_status_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // A child killed by signal N gives 128 + N, so SIGKILL (9) gives 137.
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_status_;
    }
    // -1 means still running at the deadline; WaitExit(0) checks once without sleeping.
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ServerProcess::Signal(int sig) {
  // No signal after the child is reaped, since its pid may then belong to another process.
  if (pid_ > 0 && exit_status_ < 0) kill(pid_, sig);
}

std::string ServerProcess::Log() const {
  // Reads the whole log file anew on each call.
  std::ifstream in(log_path_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void ServerProcess::Stop() {
  // stopped_ makes Stop and Kill run once, so the destructor after an explicit Stop does nothing
  // more.
  if (stopped_) return;
  stopped_ = true;
  if (pid_ > 0 && exit_status_ < 0) {
    kill(pid_, SIGTERM);
    // SIGTERM gets 10 s to end the server before SIGKILL.
    if (WaitExit(10000) < 0) {
      kill(pid_, SIGKILL);
      WaitExit(10000);
    }
  }
  std::string log = Log();
  // The log is checked even after a clean exit.
  for (const char* marker :
       {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"}) {
    EXPECT_EQ(log.find(marker), std::string::npos) << "sanitizer report in server log:\n" << log;
  }
  // With pid_ at -1, later Signal calls do nothing and WaitExit returns the cached status.
  pid_ = -1;
}

void ServerProcess::Kill() {
  if (stopped_) return;
  stopped_ = true;
  if (pid_ > 0 && exit_status_ < 0) {
    kill(pid_, SIGKILL);
    // Unlike Stop, this does not check the log for sanitizer reports.
    WaitExit(10000);
  }
  pid_ = -1;
}

}  // namespace kez::testing

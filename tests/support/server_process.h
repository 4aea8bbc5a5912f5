// Runs the real kez-server binary for integration tests: in a chosen working
// directory, with chosen environment settings, on a free port, and collects
// what it logs. Stopping it checks that no sanitizer reported a fault.
#pragma once

#include <map>
#include <string>

namespace kez::testing {

struct ServerOptions {
  // Working directory; the project root when empty.
  std::string workdir;
  // Variables to set (an empty value sets the variable to "").
  std::map<std::string, std::string> env;
  // Variables of the test's own environment to remove first.
  bool clear_db_env = true;
  // Wait for "Starting server on port" and for the port to accept.
  bool wait_ready = true;
};

class ServerProcess {
 public:
  explicit ServerProcess(ServerOptions options);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  bool ready() const { return ready_; }
  // Waits for the process to end by itself (up to timeout_ms); its exit
  // status, or -1 when it is still running.
  int WaitExit(int timeout_ms);
  // Sends `sig` to the running server (to test how it stops).
  void Signal(int sig);
  // Everything the server wrote to standard error so far.
  std::string Log() const;
  // Ends the server and fails the test when a sanitizer reported something.
  void Stop();
  // Ends the server at once with SIGKILL, as a crash or a power cut would;
  // nothing of its own runs any more.
  void Kill();

  // A TCP port nothing listens on right now.
  static int FreePort();

 private:
  void Start(const ServerOptions& options);

  int pid_ = -1;
  int port_ = 0;
  bool ready_ = false;
  int exit_status_ = -1;
  bool stopped_ = false;
  std::string log_path_;
};

}  // namespace kez::testing

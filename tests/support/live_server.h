// A test fixture with a private database and the real server binary running
// over it, for tests that drive the server over HTTP. Each test gets fresh
// tables (no demo data unless it loads some).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "support/http_client.h"
#include "support/server_process.h"
#include "support/test_database.h"

namespace kez::testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

class LiveServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Ends the server (with SIGKILL when `crash`) and starts a new one over the
  // same database, directory and settings.
  void RestartServer(bool crash = false);

  // One request on a fresh connection.
  HttpReply Call(const std::string& method, const std::string& target, const std::string& body = "",
                 const Fields& headers = {});
  HttpReply GetJSON(const std::string& target) { return Call("GET", target); }
  HttpReply SendJSON(const std::string& method, const std::string& target, const std::string& body) {
    return Call(method, target, body, {{"Content-Type", "application/json"}});
  }
  HttpReply SendForm(const std::string& method, const std::string& target, const std::string& body,
                     Fields headers = {}) {
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return Call(method, target, body, headers);
  }

  // The server's working directory, for tests that look at the files it
  // writes; set it before SetUp. The project root when empty.
  std::string server_workdir_;
  // Extra environment settings of the server; set them before SetUp.
  std::map<std::string, std::string> server_env_;
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<ServerProcess> server_;

 private:
  void StartServer();
};

// Expects a plain-text error reply of the shared form.
void ExpectTextError(const HttpReply& r, int status, const std::string& message);

}  // namespace kez::testing

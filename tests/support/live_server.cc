/*
 * Runs the server binary over a fresh test database for each test. SetUp creates the database
 * before StartServer, which passes its connection settings as environment variables and then lays
 * server_env_ over them, so a test's own setting wins. TearDown stops the server before dropping
 * the database it uses.
 */
#include "support/live_server.h"

namespace kez::testing {

void LiveServerTest::SetUp() {
  db_ = std::make_unique<TestDatabase>();
  StartServer();
}

void LiveServerTest::RestartServer(bool crash) {
  if (crash) {
    server_->Kill();
  } else {
    server_->Stop();
  }
  StartServer();
}

void LiveServerTest::StartServer() {
  ServerOptions options;
  options.workdir = server_workdir_;
  options.env = {{"DB_HOST", db_->server().host},
                 {"DB_PORT", db_->server().port},
                 {"DB_USER", db_->server().user},
                 {"DB_PASSWORD", db_->server().password},
                 {"DB_NAME", db_->name()}};
  // Applied after the DB_* settings, so an entry here replaces them.
  for (const auto& [k, v] : server_env_) options.env[k] = v;
  server_ = std::make_unique<ServerProcess>(options);
  // A failed assertion returns from StartServer alone, with the server log in the message.
  ASSERT_TRUE(server_->ready()) << server_->Log();
}

void LiveServerTest::TearDown() {
  // server_ is null when SetUp ended before StartServer made one.
  if (server_) server_->Stop();
  server_.reset();
  db_.reset();
}

HttpReply LiveServerTest::Call(const std::string& method, const std::string& target, const std::string& body,
                               const Fields& headers) {
  return Fetch(server_->port(), method, target, headers, body);
}

void ExpectTextError(const HttpReply& r, int status, const std::string& message) {
  EXPECT_EQ(r.status, status) << r.body;
  // The body must be the message plus exactly one newline.
  EXPECT_EQ(r.body, message + "\n");
  EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
}

}  // namespace kez::testing

// Starts the real server binary and checks its start-up sequence and log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/http_client.h"
#include "support/server_process.h"
#include "support/test_database.h"

namespace kez {
namespace {

using testing::Fetch;
using testing::ServerOptions;
using testing::ServerProcess;
using testing::TestDatabase;

// The test database's connection settings, given as the variables the server reads.
std::map<std::string, std::string> DbEnv(const TestDatabase& db) {
  return {{"DB_HOST", db.server().host},
          {"DB_PORT", db.server().port},
          {"DB_USER", db.server().user},
          {"DB_PASSWORD", db.server().password},
          {"DB_NAME", db.name()}};
}

// A working directory of its own (for .env files) that still has the
// project's page files.
std::string MakeWorkdir() {
  // mkdtemp needs a writable, NUL-ended copy of the template. The links to templates, static and
  // webroot in the source tree let the server find its page files by relative path.
  std::string dir = ::testing::TempDir() + "/kez-startup-XXXXXX";
  std::vector<char> buf(dir.begin(), dir.end());
  buf.push_back('\0');
  std::string made = mkdtemp(buf.data());
  for (const char* sub : {"templates", "static", "webroot"}) {
    symlink((std::string(KEZ_SOURCE_DIR) + "/" + sub).c_str(), (made + "/" + sub).c_str());
  }
  return made;
}

// Counts occurrences, stepping one character past each match, so overlapping ones count too.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// With no .env in the work directory the notice appears exactly once, the connect line carries a
// date and time stamp, and the password must not appear in the log.
TEST(StartupTest, StartsWithoutDotEnvAndLogsEachStep) {
  TestDatabase db;
  ServerProcess server(ServerOptions{.workdir = MakeWorkdir(), .env = DbEnv(db)});
  ASSERT_TRUE(server.ready()) << server.Log();
  std::string log = server.Log();
  EXPECT_EQ(Count(log, "No .env file found"), 1) << log;
  // With std::regex::multiline, ^ and $ match at each log line; the stamp is year/month/day
  // hour:minute:second.
  std::regex line(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Connected to database successfully$)",
                  std::regex::multiline);
  EXPECT_TRUE(std::regex_search(log, line)) << log;
  EXPECT_NE(log.find("Starting server on port " + std::to_string(server.port())), std::string::npos);
  EXPECT_EQ(log.find(db.server().password), std::string::npos) << "the password must never be logged";

  auto health = Fetch(server.port(), "GET", "/api/v1/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, R"({"status":"ok"})");
  EXPECT_EQ(health.Header("Content-Type"), "text/plain; charset=utf-8");
}

TEST(StartupTest, DotEnvCompletesTheEnvironment) {
  TestDatabase db;
  std::string dir = MakeWorkdir();
  auto env = DbEnv(db);
  // The name comes from .env; DB_HOST is set but empty in the environment and
  // so counts as unset: the file's bogus host must not be used.
  std::ofstream(dir + "/.env") << "DB_NAME=" << db.name() << "\nDB_HOST=no-such-host.invalid\n";
  env.erase("DB_NAME");
  env["DB_HOST"] = "";
  // With DB_HOST unset the server would use "localhost", which reaches the
  // test database only through its socket: give the port of the TCP server.
  ServerProcess server(ServerOptions{.workdir = dir, .env = env});
  ASSERT_TRUE(server.ready()) << server.Log();
  // The .env file was read, so the notice is absent.
  EXPECT_EQ(server.Log().find("No .env file found"), std::string::npos);
}

// The database port is a free port with nothing listening, so the ping fails and the server exits
// with status 1 before logging a connection or a start. wait_ready is off because this server
// never becomes ready.
TEST(StartupTest, DatabaseDownIsFatalBeforeListening) {
  int port = ServerProcess::FreePort();
  ServerProcess server(ServerOptions{.workdir = MakeWorkdir(),
                                     .env = {{"DB_HOST", "127.0.0.1"},
                                             {"DB_PORT", std::to_string(ServerProcess::FreePort())},
                                             {"PORT", std::to_string(port)}},
                                     .wait_ready = false});
  EXPECT_EQ(server.WaitExit(30000), 1);
  std::string log = server.Log();
  EXPECT_NE(log.find("Failed to ping database:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Connected to database successfully"), std::string::npos) << log;
  EXPECT_EQ(log.find("Starting server"), std::string::npos) << log;
}

// A second server on the first one's port connects to the database and logs its start before the
// bind fails. This shows the database is reached first and the port is bound last.
TEST(StartupTest, PortTakenIsFatalAfterConnecting) {
  TestDatabase db;
  ServerProcess first(ServerOptions{.workdir = MakeWorkdir(), .env = DbEnv(db)});
  ASSERT_TRUE(first.ready()) << first.Log();
  auto env = DbEnv(db);
  env["PORT"] = std::to_string(first.port());
  ServerProcess second(ServerOptions{.workdir = MakeWorkdir(), .env = env, .wait_ready = false});
  EXPECT_EQ(second.WaitExit(30000), 1);
  std::string log = second.Log();
  EXPECT_NE(log.find("Connected to database successfully"), std::string::npos) << log;
  EXPECT_NE(log.find("Starting server on port " + env["PORT"]), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to start server:listen tcp :" + env["PORT"] + ": bind: address already in use"),
            std::string::npos)
      << log;
}

// fs::remove deletes only the templates link, not the source directory. The new directory links
// every template but index.html, and the server must exit naming that file without starting.
TEST(StartupTest, MissingPageFileIsFatalBeforeListening) {
  TestDatabase db;
  // A template directory with everything but the home page file.
  namespace fs = std::filesystem;
  std::string dir = MakeWorkdir();
  fs::remove(dir + "/templates");
  fs::create_directory(dir + "/templates");
  for (const auto& entry : fs::directory_iterator(std::string(KEZ_SOURCE_DIR) + "/templates")) {
    if (entry.path().filename() == "index.html") continue;
    fs::create_symlink(entry.path(), dir + "/templates/" + entry.path().filename().string());
  }
  ServerProcess server(ServerOptions{.workdir = dir, .env = DbEnv(db), .wait_ready = false});
  EXPECT_EQ(server.WaitExit(30000), 1);
  std::string log = server.Log();
  std::regex fatal(R"(Failed to initialize templates:.*index\.html)");
  EXPECT_TRUE(std::regex_search(log, fatal)) << log;
  EXPECT_EQ(log.find("Starting server"), std::string::npos) << log;
}

// An explicit IPv4 loopback address still serves the health check on the chosen port.
TEST(StartupTest, ListensOnTheAddressItIsGiven) {
  TestDatabase db;
  auto env = DbEnv(db);
  env["LISTEN_ADDRESS"] = "127.0.0.1";
  ServerProcess server(ServerOptions{.workdir = MakeWorkdir(), .env = env});
  ASSERT_TRUE(server.ready()) << server.Log();
  EXPECT_EQ(Fetch(server.port(), "GET", "/api/v1/health").status, 200);
}

// Each bad value must stop the server with status 1 and its own message. Each case gets a fresh
// free port and work directory, and SCOPED_TRACE names the setting on failure. The "100" case
// checks only the part of its message that also opens the "1m" message.
TEST(StartupTest, BadNewSettingsAreFatal) {
  TestDatabase db;
  struct Case {
    std::string name, value, message;
  } cases[] = {
      {"LISTEN_ADDRESS", "nowhere", "Failed to start server:listen tcp: address nowhere: not an IP address"},
      {"SHUTDOWN_TIMEOUT", "ten",
       "Invalid SHUTDOWN_TIMEOUT \"ten\": expected a whole number of seconds, at least 0"},
      {"DB_READ_TIMEOUT", "0",
       "Invalid DB_READ_TIMEOUT \"0\": expected a whole number of seconds, at least 1"},
      {"DB_WRITE_TIMEOUT", "-5",
       "Invalid DB_WRITE_TIMEOUT \"-5\": expected a whole number of seconds, at least 1"},
      {"DB_ACQUIRE_TIMEOUT", "0",
       "Invalid DB_ACQUIRE_TIMEOUT \"0\": expected a whole number of seconds, at least 1"},
      {"MAX_JSON_BODY", "1m",
       "Invalid MAX_JSON_BODY \"1m\": expected a whole number of bytes from 1024 to 67108864"},
      {"MAX_JSON_BODY", "100", "Invalid MAX_JSON_BODY \"100\": expected a whole number of bytes from 1024"},
      {"MIN_BODY_RATE", "0",
       "Invalid MIN_BODY_RATE \"0\": expected a whole number of bytes a second from 1 to 1073741824"},
      {"MAX_CONNECTIONS", "none", "Invalid MAX_CONNECTIONS \"none\": expected a whole number of connections"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = DbEnv(db);
    env[c.name] = c.value;
    env["PORT"] = std::to_string(ServerProcess::FreePort());
    ServerProcess server(ServerOptions{.workdir = MakeWorkdir(), .env = env, .wait_ready = false});
    EXPECT_EQ(server.WaitExit(30000), 1);
    EXPECT_NE(server.Log().find(c.message), std::string::npos) << server.Log();
  }
}

}  // namespace
}  // namespace kez

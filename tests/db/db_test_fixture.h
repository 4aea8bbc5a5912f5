// A private database with the schema, a pool over it and the Queries, for
// the data-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "db/driver/pool.h"
#include "db/statements/queries.h"
#include "support/test_database.h"

namespace kez::testing {

inline DbConfig ConfigFor(const TestDatabase& db, int max_open = 4) {
  DbConfig config;
  config.host = db.server().host;
  config.port = db.server().port;
  config.user = db.server().user;
  config.password = db.server().password;
  config.database = db.name();
  config.max_open = max_open;
  return config;
}

class DbTest : public ::testing::Test {
 protected:
  explicit DbTest(int max_open = 4) {
    auto [pool, err] = Pool::Open(ConfigFor(db_, max_open));
    EXPECT_TRUE(err.ok()) << err.message();
    pool_ = std::move(pool);
  }

  Queries q() { return Queries(*pool_); }
  const Context& ctx() { return Context::Background(); }

  TestDatabase db_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace kez::testing

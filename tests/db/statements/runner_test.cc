// The statement kinds and the column conversions, against the real server.
#include "db/statements/runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

using ::testing::HasSubstr;

// There is no seed data; each test sets up the rows or schema changes it needs.
class RunnerTest : public DbTest {};

// An empty table gives an empty vector with an ok error, not NoRows.
TEST_F(RunnerTest, EmptyListIsAnEmptyListNotAnError) {
  auto [countries, err] = q().ListCountries(ctx(), {.limit = 10, .offset = 0});
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_TRUE(countries.empty());
}

// The countries table is empty, so id 42 does not exist; the read gives NoRows, and the update and
// delete below report success.
TEST_F(RunnerTest, MissingRowIsNoRowsByIdentity) {
  auto [country, err] = q().GetCountry(ctx(), 42);
  EXPECT_EQ(err, NoRows());
  // The same words are not the same error.
  EXPECT_NE(Error(NoRows().message()), NoRows());
  // Updates and deletes of a missing id succeed.
  EXPECT_TRUE(q().UpdateCountry(ctx(), {.name = "X", .id = 42}).ok());
  EXPECT_TRUE(q().DeleteCountry(ctx(), 42).ok());
}

// The name mixes non-ASCII letters with markup characters and is read back byte for byte; the
// insert reports one affected row and a new id.
TEST_F(RunnerTest, InsertReportsItsIdAndReadsBack) {
  auto [res, err] = q().CreateCountry(ctx(), "Österreich <&>");
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_GT(res.InsertID, 0);
  EXPECT_EQ(res.AffectedRows, 1);
  auto [country, get_err] = q().GetCountry(ctx(), static_cast<int32_t>(res.InsertID));
  ASSERT_TRUE(get_err.ok()) << get_err.message();
  EXPECT_EQ(country.name, "Österreich <&>");
}

// The names Land A to Land Y are 25 in all, and two further names differ only in their fifth
// character. "%" and "" match every name, so the result stops at ten starting from Land A. "r_1"
// matches both Other_1 and Other21. "land z" matches nothing because the names stop at Y, and
// "LAND Y" finds Land Y with the case ignored.
TEST_F(RunnerTest, SearchCountriesKeepsWildcardsAndStopsAtTen) {
  std::string sql = "INSERT INTO countries (name) VALUES ";
  // char('A' + i) for i from 0 to 24 gives the letters A to Y.
  for (int i = 0; i < 25; ++i) sql += (i ? ",('" : "('") + std::string("Land ") + char('A' + i) + "')";
  db_.Exec(sql + ",('Other_1'),('Other21')");
  struct Case {
    std::string text;
    size_t want;
    std::string first;
  } cases[] = {
      {"%", 10, "Land A"},    {"", 10, "Land A"},
      {"Land", 10, "Land A"}, {"r_1", 2, "Other_1"},  // _ matches any one character
      {"land z", 0, ""},      {"LAND Y", 1, "Land Y"},
  };
  for (const Case& c : cases) {
    auto [list, err] = q().SearchCountriesByName(ctx(), c.text);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(list.size(), c.want) << c.text;
    if (!list.empty()) {
      EXPECT_EQ(list[0].name, c.first) << c.text;
    }
  }
}

// An empty NullableString is stored as SQL NULL, which db_.Scalar shows as the text "NULL". It
// reads back invalid, and a later update with a valid colour stores and reads back that value.
TEST_F(RunnerTest, NullableArgumentsStoreNull) {
  auto [res, err] = q().CreateStatus(ctx(), {.name = "Open", .color = {}});
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(db_.Scalar("SELECT color FROM statuses"), "NULL");
  auto [status, get_err] = q().GetStatus(ctx(), static_cast<int32_t>(res.InsertID));
  ASSERT_TRUE(get_err.ok());
  EXPECT_FALSE(status.color.Valid);

  ASSERT_TRUE(q().UpdateStatus(ctx(), {.name = "Open", .color = {"#ff0000", true}, .id = status.id}).ok());
  EXPECT_EQ(q().GetStatus(ctx(), status.id).value.color, (NullableString{"#ff0000", true}));
}

// Bob's archived is NULL and Cy's is 1, so the full list holds only Ann Lee and the contact Al
// (first name Ann), ordered by last name within the first name. Bob can still be read by id, with
// archived invalid.
TEST_F(RunnerTest, UsersWithArchivedNullAreOnlyFoundDirectly) {
  db_.Exec(
      "INSERT INTO users (id, username, first_name, last_name, type, archived) VALUES "
      "(1, 'ann', 'Ann', 'Lee', 'user', 0), (2, 'bob', 'Bob', 'Ray', 'user', NULL), "
      "(3, 'cy', 'Cy', 'Old', 'user', 1), (4, 'al', 'Ann', 'Adams', 'contact', 0)");
  auto [users, err] = q().GetAllUsers(ctx());
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].last_name, "Adams");  // first name, then last name
  EXPECT_EQ(users[1].last_name, "Lee");
  EXPECT_EQ(users[0].type, "contact");

  auto [bob, get_err] = q().GetUser(ctx(), 2);
  ASSERT_TRUE(get_err.ok()) << get_err.message();
  EXPECT_EQ(bob.archived, NullableBool{});
  EXPECT_EQ(q().GetUser(ctx(), 3).value.archived, (NullableBool{true, true}));
}

// Values the columns can hold but the records cannot: each read fails with a
// message naming the column, and a list returns no rows at all.
TEST_F(RunnerTest, UnreadableValuesFailTheRead) {
  // Each column is widened to hold a value its record field cannot take: a NULL type, an archived
  // flag of 200, and an id beyond int32.
  db_.Exec(
      "ALTER TABLE users MODIFY type ENUM('user','contact','admin') NULL;"
      "ALTER TABLE enquiries MODIFY archived SMALLINT NOT NULL DEFAULT 0;"
      "ALTER TABLE countries MODIFY id BIGINT NOT NULL AUTO_INCREMENT");
  // 3000000000 is above the int32 maximum of 2147483647. User 2's enabled value of 2 is what the
  // second case expects to fail, with the column named in the message.
  db_.Exec(
      "INSERT INTO users (id, username, first_name, last_name, type, enabled, archived) VALUES "
      "(1, 'a', 'A', 'A', NULL, 1, 0), (2, 'b', 'B', 'B', 'user', 2, 0);"
      "INSERT INTO enquiries (id, created, title, user_id, customer_id, comments, archived) VALUES "
      "(1, NOW(), 'big flag', 1, 1, '', 200);"
      "INSERT INTO countries (id, name) VALUES (3000000000, 'Far away')");
  // Every call runs while the array is initialised, before the loop checks the results. The
  // countries case reads the whole list, so one bad row fails it.
  struct Case {
    const char* what;
    Error err;
    const char* message;
  } cases[] = {
      {"NULL users.type", q().GetUser(ctx(), 1).error, "unsupported scan type for UsersType: null"},
      {"users.enabled 2", q().GetUser(ctx(), 2).error, "\"enabled\""},
      {"archived 200 in int8", q().GetEnquiry(ctx(), 1).error, "out of range for int8"},
      {"id beyond int32", q().GetAllCountries(ctx()).error, "out of range for int32"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.err.ok()) << c.what;
    EXPECT_THAT(c.err.message(), HasSubstr(c.message)) << c.what;
  }
}

// With the type column made nullable, a NULL type fails the read of the document's type.
TEST_F(RunnerTest, NullDocumentTypeFailsWithTheScanMessage) {
  db_.Exec(
      "ALTER TABLE documents MODIFY type VARCHAR(32) NULL;"
      "INSERT INTO documents (id, type, created, user_id, pdf_created_at, email_sent_at) VALUES "
      "(1, NULL, NOW(), 1, NOW(), NOW())");
  Error err = q().GetDocument(ctx(), 1).error;
  EXPECT_THAT(err.message(), HasSubstr("unsupported scan type for DocumentsType: null"));
}

// The first names "User 1" to "User 6" sort in insert order, so the NULL email is met on the fifth
// row. The four rows already read are dropped and the list comes back empty.
TEST_F(RunnerTest, ListFailingOnItsFifthRowReturnsNoRows) {
  db_.Exec("ALTER TABLE users MODIFY email VARCHAR(255) NULL");
  // The email column is made nullable so that the fifth user can hold a NULL email.
  for (int i = 1; i <= 6; ++i) {
    db_.Exec("INSERT INTO users (username, first_name, last_name, email, archived) VALUES ('u', 'User " +
             std::to_string(i) + "', 'X', " + (i == 5 ? "NULL" : "'x@y'") + ", 0)");
  }
  auto [users, err] = q().GetAllUsers(ctx());
  EXPECT_THAT(err.message(), HasSubstr("NULL"));
  EXPECT_TRUE(users.empty());
  // The failed cursor gave its connection back.
  EXPECT_EQ(pool_->GetStats().open, pool_->GetStats().idle);
}

// 09:05:01.12 at +10 hours is 23:05:01.12 UTC on the previous day, kept to the microsecond.
// submitted is not given, so it reads back as an invalid NullableTime.
TEST_F(RunnerTest, TimestampsRoundTripInUtcWithZeroDates) {
  Timestamp created = Timestamp::FromCivil({2024, 3, 7, 9, 5, 1, 120'000'000}, 10 * 3600);
  CreateEnquiryParams p;
  p.created = created;
  p.title = "t";
  auto [res, err] = q().CreateEnquiry(ctx(), p);
  ASSERT_TRUE(err.ok()) << err.message();
  // Written as the UTC wall clock.
  EXPECT_EQ(db_.Scalar("SELECT created FROM enquiries"), "2024-03-06 23:05:01.120000");
  auto [row, get_err] = q().GetEnquiry(ctx(), static_cast<int32_t>(res.InsertID));
  ASSERT_TRUE(get_err.ok()) << get_err.message();
  EXPECT_EQ(row.created, created.UTC());
  EXPECT_EQ(row.submitted, NullableTime{});

  // The zero timestamp is the zero date, both ways.
  CreatePurchaseOrderParams po;
  // The purchase order is given only a title and an issue date, so its dispatch date is the zero
  // Timestamp, stored as 0000-00-00 and read back as zero.
  po.title = "zero";
  po.issue_date = Timestamp::FromCivil({2024, 5, 1});
  auto [po_res, po_err] = q().CreatePurchaseOrder(ctx(), po);
  ASSERT_TRUE(po_err.ok()) << po_err.message();
  EXPECT_EQ(db_.Scalar("SELECT dispatch_date FROM purchase_orders"), "0000-00-00");
  auto [order, order_err] = q().GetPurchaseOrder(ctx(), static_cast<int32_t>(po_res.InsertID));
  ASSERT_TRUE(order_err.ok()) << order_err.message();
  EXPECT_TRUE(order.dispatch_date.IsZero());
  EXPECT_EQ(order.issue_date, Timestamp::FromCivil({2024, 5, 1}));
}

// With the table gone, the server's error code and message come back unchanged, naming the test
// database. The pool shows no connection still in use.
TEST_F(RunnerTest, ServerErrorsArriveUnchanged) {
  db_.Exec("DROP TABLE countries");
  auto [list, err] = q().GetAllCountries(ctx());
  EXPECT_EQ(err.code(), 1146);  // no such table
  EXPECT_EQ(err.message(), "Table '" + db_.name() + ".countries' doesn't exist");
  EXPECT_EQ(pool_->GetStats().open, pool_->GetStats().idle);
}

// 70000 bytes is more than a TEXT column's 65535-byte limit, so the column is widened to
// MEDIUMTEXT first.
TEST_F(RunnerTest, LongTextsAndUntypedValuesReadWhole) {
  std::string long_name(70000, 'x');
  db_.Exec("ALTER TABLE countries MODIFY name MEDIUMTEXT NOT NULL");
  ASSERT_TRUE(q().CreateCountry(ctx(), "a").error.ok());
  ASSERT_TRUE(q().CreateCountry(ctx(), long_name).error.ok());
  auto [list, err] = q().GetAllCountries(ctx());
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name.size(), 70000u);

  struct Case {
    const char* select;
    RawValue want;
  } cases[] = {
      {"SELECT 'text'", {"text", true}},
      {"SELECT NULL", {}},
      {"SELECT 12", {"12", true}},
      {"SELECT CAST(3 AS DECIMAL(10,2))", {"3.00", true}},
  };
  // Reading an untyped value as RawValue gives the server's text form, such as "3.00" for a
  // DECIMAL(10,2), and an invalid value for NULL.
  for (const Case& c : cases) {
    auto [value, value_err] = runner::OneValue<RawValue>(*pool_, ctx(), c.select, {});
    ASSERT_TRUE(value_err.ok()) << value_err.message();
    EXPECT_EQ(value, c.want) << c.select;
  }
}

}  // namespace
}  // namespace kez::testing

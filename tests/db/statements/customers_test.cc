// Customers and their addresses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

class CustomersTest : public DbTest {
 protected:
  // EXPECT rather than ASSERT so that the helper can still return; the insert id is narrowed to
  // int32_t.
  int32_t AddCustomer(const std::string& name, const std::string& trading_name) {
    CreateCustomerParams p;
    p.name = name;
    p.trading_name = trading_name;
    auto [res, err] = q().CreateCustomer(ctx(), p);
    EXPECT_TRUE(err.ok()) << err.message();
    return static_cast<int32_t>(res.InsertID);
  }

  // An error is recorded as a failure and gives an empty list, which then also fails the
  // comparison.
  std::vector<std::string> Names(const Result<std::vector<Customer>>& r) {
    EXPECT_TRUE(r.error.ok()) << r.error.message();
    std::vector<std::string> names;
    for (const auto& c : r.value) names.push_back(c.name);
    return names;
  }
};

TEST_F(CustomersTest, CreatedIsSetByTheDatabaseAndKeptByUpdates) {
  CreateCustomerParams p;
  p.name = "ACME";
  p.abn = {"12 345", true};
  // Two seconds early, so second rounding or a small clock difference between test and database
  // does not fail the check.
  Timestamp before = Timestamp::FromUnix(Timestamp::Now().UnixSeconds() - 2);
  auto [res, err] = q().CreateCustomer(ctx(), p);
  ASSERT_TRUE(err.ok()) << err.message();
  int32_t id = static_cast<int32_t>(res.InsertID);
  Customer created = q().GetCustomer(ctx(), id).value;
  EXPECT_GE(created.created, before);
  EXPECT_EQ(created.abn, (NullableString{"12 345", true}));

  UpdateCustomerParams u;
  u.name = "ACME Pty";
  u.id = id;  // abn not valid: cleared
  ASSERT_TRUE(q().UpdateCustomer(ctx(), u).ok());
  Customer updated = q().GetCustomer(ctx(), id).value;
  EXPECT_EQ(updated.name, "ACME Pty");
  EXPECT_FALSE(updated.abn.Valid);
  // An update that omits created leaves it as the database first set it.
  EXPECT_EQ(updated.created, created.created);

  ASSERT_TRUE(q().DeleteCustomer(ctx(), id).ok());
  EXPECT_EQ(q().GetCustomer(ctx(), id).error, NoRows());
}

TEST_F(CustomersTest, ListsAndSearchesByNameOrTradingName) {
  AddCustomer("Delta Foods", "Harbour Trading");
  AddCustomer("alpha Labs", "");
  AddCustomer("Beta 100% Water", "Beta");
  AddCustomer("Gamma_Mining", "Goldfields");
  using V = std::vector<std::string>;
  // "alpha Labs" comes before "Beta 100% Water", so the order ignores case.
  EXPECT_EQ(Names(q().ListCustomers(ctx(), {.limit = 10, .offset = 0})),
            (V{"alpha Labs", "Beta 100% Water", "Delta Foods", "Gamma_Mining"}));
  // Offset 1 skips "alpha Labs", and limit 2 stops after "Delta Foods".
  EXPECT_EQ(Names(q().ListCustomers(ctx(), {.limit = 2, .offset = 1})),
            (V{"Beta 100% Water", "Delta Foods"}));
  // An offset past the end gives an empty list, not an error.
  EXPECT_EQ(Names(q().ListCustomers(ctx(), {.limit = 2, .offset = 9})), V{});

  struct Case {
    std::string text;
    V want;
  } cases[] = {
      {"harbour", {"Delta Foods"}},  // by trading name alone
      {"LABS", {"alpha Labs"}},
      {"", {"alpha Labs", "Beta 100% Water", "Delta Foods", "Gamma_Mining"}},
      {"%", {"alpha Labs", "Beta 100% Water", "Delta Foods", "Gamma_Mining"}},
      {"a_M", {"Gamma_Mining"}},
      {"0%", {"Beta 100% Water"}},
      {"nowhere", {}},
  };
  for (const Case& c : cases) {
    // The same text goes to both parameters; the "harbour" case shows that a match on the trading
    // name alone is enough.
    SearchCustomersByNameParams p{.concat = c.text, .concat_2 = c.text, .limit = 10, .offset = 0};
    EXPECT_EQ(Names(q().SearchCustomersByName(ctx(), p)), c.want) << c.text;
  }
}

TEST_F(CustomersTest, AddressesCarryTheirStateAndCountryNames) {
  db_.Exec(
      "INSERT INTO states (id, name, shortform) VALUES (1, 'Victoria', 'VIC');"
      "INSERT INTO countries (id, name) VALUES (1, 'Australia')");
  auto add = [&](const std::string& name, int32_t state, int32_t country, int32_t customer) {
    // The type of more than sixteen characters is checked below to come back whole.
    CreateAddressParams p{.name = name,
                          .address = "1 Road",
                          .city = "Town",
                          .state_id = state,
                          .country_id = country,
                          .customer_id = customer,
                          .type = "a type longer than sixteen",
                          .postcode = "3000"};
    auto [res, err] = q().CreateAddress(ctx(), p);
    EXPECT_TRUE(err.ok()) << err.message();
    return static_cast<int32_t>(res.InsertID);
  };
  add("Warehouse", 1, 1, 7);
  // The address is still listed with null names, so rows whose state or country is missing are not
  // dropped.
  add("Office", 99, 98, 7);  // state and country rows missing
  add("Elsewhere", 1, 1, 8);

  auto [rows, err] = q().GetCustomerAddresses(ctx(), 7);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(rows.size(), 2u);
  // Office comes first though it was added second, so the list is not in insertion order.
  EXPECT_EQ(rows[0].name, "Office");
  EXPECT_FALSE(rows[0].state_name.Valid);
  EXPECT_FALSE(rows[0].state_shortform.Valid);
  EXPECT_FALSE(rows[0].country_name.Valid);
  EXPECT_EQ(rows[1].state_shortform, (NullableString{"VIC", true}));
  EXPECT_EQ(rows[1].country_name, (NullableString{"Australia", true}));
  EXPECT_EQ(rows[1].type, "a type longer than sixteen");

  // An unknown customer gives an empty list with no error, unlike GetAddress, which gives NoRows.
  auto [none, none_err] = q().GetCustomerAddresses(ctx(), 12345);
  EXPECT_TRUE(none_err.ok());
  EXPECT_TRUE(none.empty());

  // An update moves the address to another customer.
  Address office = q().GetAddress(ctx(), rows[0].id).value;
  UpdateAddressParams u{.name = office.name,
                        .address = office.address,
                        .city = office.city,
                        .state_id = 1,
                        .country_id = 1,
                        .customer_id = 8,
                        .type = "ship",
                        .postcode = office.postcode,
                        .id = office.id};
  ASSERT_TRUE(q().UpdateAddress(ctx(), u).ok());
  // Customer 8 now has Elsewhere and the moved Office.
  EXPECT_EQ(q().GetCustomerAddresses(ctx(), 8).value.size(), 2u);
  ASSERT_TRUE(q().DeleteAddress(ctx(), office.id).ok());
  // A deleted address reads as NoRows.
  EXPECT_EQ(q().GetAddress(ctx(), office.id).error, NoRows());
}

}  // namespace
}  // namespace kez::testing

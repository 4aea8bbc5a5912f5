// A customer's contact people, the starting values of its new enquiries and
// documents, and the migration that linked the contacts enquiries already
// named.
#include <gtest/gtest.h>

#include <string>

#include "db/db_test_fixture.h"
#include "db/statements/customer_contacts.h"

namespace kez::testing {
namespace {

class CustomerContactsTest : public DbTest {
 protected:
  void SetUp() override {
    db_.Exec(
        "INSERT INTO countries (id, name) VALUES (1, 'Australia'), (2, 'New Zealand'), (3, 'Japan');"
        "INSERT INTO customers (id, name, created, notes, discount_pricing_policies, country_id) VALUES "
        "  (1, 'Riverland Water', NOW(), '', '', 1), (2, 'Kiwi Dairy', NOW(), '', '', 2),"
        "  (3, 'Nowhere Ltd', NOW(), '', '', 99);"
        "INSERT INTO users (id, username, first_name, last_name, email, type) VALUES "
        "  (1, 'jm', 'Jane', 'Morris', 'j@x', 'user'), (10, 'cs', 'John', 'Smith', 's@x', 'contact'),"
        "  (11, 'ln', 'Linh', 'Nguyen', 'l@x', 'contact');");
  }
  CustomerContacts contacts() { return CustomerContacts(*pool_); }

  CustomerContact Person(int32_t customer, const std::string& first, const std::string& last) {
    CustomerContact c;
    c.customer_id = customer;
    c.first_name = first;
    c.last_name = last;
    c.email = first + "@example.com";
    c.mobile = {"0400 000 000", true};
    c.role = "Purchasing";
    return c;
  }
};

TEST_F(CustomerContactsTest, AnAddedPersonIsAContactOfThatCustomerOnly) {
  auto [id, err] = contacts().Add(ctx(), Person(1, "Ann", "Lee"));
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_TRUE(contacts().Add(ctx(), Person(2, "Bo", "Kim")).error.ok());
  // A users row of type contact, with no sign-in name, that the specified
  // reads find like any other contact.
  EXPECT_EQ(db_.Scalar("SELECT CONCAT(type, '|', username, '|', archived) FROM users WHERE id = " +
                       std::to_string(id)),
            "contact||0");
  auto [mine, list_err] = contacts().List(ctx(), 1);
  ASSERT_TRUE(list_err.ok()) << list_err.message();
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0],
            (CustomerContact{
                id, 1, "Ann", "Lee", "Ann@example.com", {"0400 000 000", true}, {}, {}, {}, "Purchasing"}));
  EXPECT_EQ(contacts().Get(ctx(), 2, id).error, NoRows());
}

TEST_F(CustomerContactsTest, AnUpdateChangesTheContactAndRoleButNeverStaff) {
  int32_t id = contacts().Add(ctx(), Person(1, "Ann", "Lee")).value;
  CustomerContact changed = Person(1, "Anne", "Lee-Park");
  changed.id = id;
  changed.role = "Site engineer";
  changed.mobile = {};
  ASSERT_TRUE(contacts().Update(ctx(), changed).ok());
  CustomerContact got = contacts().Get(ctx(), 1, id).value;
  EXPECT_EQ(got.first_name, "Anne");
  EXPECT_EQ(got.role, "Site engineer");
  EXPECT_FALSE(got.mobile.Valid);

  // A member of staff linked by hand keeps the name staff see on papers.
  db_.Exec("INSERT INTO customer_contacts (customer_id, user_id, role, created) VALUES (1, 1, '', NOW())");
  CustomerContact staff = Person(1, "Renamed", "Staff");
  staff.id = 1;
  ASSERT_TRUE(contacts().Update(ctx(), staff).ok());
  EXPECT_EQ(db_.Scalar("SELECT first_name FROM users WHERE id = 1"), "Jane");
}

TEST_F(CustomerContactsTest, ThePeopleACustomersEnquiriesNameAreItsContactsToo) {
  db_.Exec(
      "INSERT INTO enquiries (created, title, user_id, customer_id, contact_user_id, principle_id, "
      "status_id, "
      "comments) VALUES (NOW(), 'a', 1, 1, 10, 1, 1, ''), (NOW(), 'b', 1, 1, 10, 1, 1, ''),"
      "  (NOW(), 'staff', 1, 1, 1, 1, 1, ''), (NOW(), 'other', 1, 2, 11, 1, 1, '')");
  auto [list, err] = contacts().List(ctx(), 1);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first_name, "John");
  EXPECT_EQ(list[0].customer_id, 1);
  EXPECT_EQ(list[0].role, "");
  // Given a role, the person is linked for good.
  CustomerContact john = list[0];
  john.role = "Plant manager";
  ASSERT_TRUE(contacts().Update(ctx(), john).ok());
  EXPECT_EQ(db_.Scalar("SELECT role FROM customer_contacts WHERE customer_id = 1 AND user_id = 10"),
            "Plant manager");
  EXPECT_EQ(contacts().List(ctx(), 1).value.size(), 1u);
  EXPECT_EQ(contacts().Get(ctx(), 1, 1).error, NoRows());
}

TEST_F(CustomerContactsTest, DefaultsTakeTheOnlyAddressForEachUseAndGstByCountry) {
  db_.Exec(
      "INSERT INTO addresses (id, name, address, customer_id, type) VALUES "
      "  (1, 'Head office', '', 1, 'both'), (2, 'Plant', '', 1, 'ship'),"
      "  (3, 'Accounts', '', 2, 'bill'), (4, 'Odd', '', 2, 'postal')");
  const struct {
    int32_t customer;
    NullableInt32 billing, shipping;
    bool gst;
  } cases[] = {
      {1, {1, true}, {}, true},   // a "both" and a "ship": two for shipping, so none chosen
      {2, {3, true}, {}, false},  // an address of a use the forms do not know counts for neither
      {3, {}, {}, false},         // a country that is not on the list
  };
  for (const auto& c : cases) {
    auto [d, err] = contacts().Defaults(ctx(), c.customer);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(d.billing_address_id, c.billing) << c.customer;
    EXPECT_EQ(d.shipping_address_id, c.shipping) << c.customer;
    EXPECT_EQ(d.gst, c.gst) << c.customer;
  }
  EXPECT_EQ(contacts().Defaults(ctx(), 404).error, NoRows());

  // The list is settable both ways, Australia included.
  ASSERT_TRUE(contacts().SetCountryGst(ctx(), 2, true).ok());
  ASSERT_TRUE(contacts().SetCountryGst(ctx(), 1, false).ok());
  EXPECT_TRUE(contacts().Defaults(ctx(), 2).value.gst);
  EXPECT_FALSE(contacts().Defaults(ctx(), 1).value.gst);
  auto countries = contacts().ListCountryGst(ctx()).value;
  ASSERT_EQ(countries.size(), 3u);
  EXPECT_EQ(countries[0], (CountryGst{1, "Australia", false}));
  EXPECT_EQ(countries[2], (CountryGst{2, "New Zealand", true}));
}

// The migration links the contact that each enquiry names to the enquiry's
// customer; run again, it adds nothing twice and loses nothing.
TEST_F(CustomerContactsTest, TheMigrationLinksTheContactsThatEnquiriesName) {
  db_.Exec(
      "INSERT INTO enquiries (created, title, user_id, customer_id, contact_user_id, principle_id, "
      "status_id, "
      "comments) VALUES "
      "  (NOW(), 'a', 1, 1, 10, 1, 1, ''), (NOW(), 'b', 1, 1, 10, 1, 1, ''), (NOW(), 'c', 1, 2, 10, 1, 1, "
      "''),"
      "  (NOW(), 'staff', 1, 2, 1, 1, 1, ''), (NOW(), 'gone', 1, 2, 77, 1, 1, ''),"
      "  (NOW(), 'no customer', 1, 55, 11, 1, 1, '');"
      "INSERT INTO customer_contacts (customer_id, user_id, role, created) VALUES (1, 11, 'Kept', NOW())");
  std::string migration = TestDatabase::ReadProjectFile("db/migrations/0008_customer_contacts.sql");
  db_.Exec(migration);
  db_.Exec(migration);
  EXPECT_EQ(
      db_.Scalar("SELECT GROUP_CONCAT(CONCAT(customer_id, ':', user_id, ':', role) ORDER BY customer_id, "
                 "user_id) FROM customer_contacts"),
      "1:10:,1:11:Kept,2:10:");
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM enquiries"), "6");
}

}  // namespace
}  // namespace kez::testing

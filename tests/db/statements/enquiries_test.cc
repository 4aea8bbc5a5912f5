// Enquiries: the joined names, the archive flag and the search.
#include <gtest/gtest.h>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

class EnquiriesTest : public DbTest {
 protected:
  // User 10 is the default contact and has a mobile number; user 1 has none. Customer 2 is used to
  // test changing a customer.
  void SetUp() override {
    db_.Exec(
        "INSERT INTO users (id, username, first_name, last_name, email, mobile) VALUES "
        "(1, 'jm', 'Jane', 'Morris', 'jane@x', NULL), (10, 'js', 'John', 'Smith', 'john@y', '0412');"
        "INSERT INTO customers (id, name, created, notes, discount_pricing_policies) VALUES "
        "(1, 'Riverland Water', NOW(), '', ''), (2, 'Pacific Labs', NOW(), '', '');"
        "INSERT INTO statuses (id, name) VALUES (1, 'New');"
        "INSERT INTO principles (id, name, short_name) VALUES (1, 'Hartmann', 'HMT');"
        "INSERT INTO states (id, name, shortform) VALUES (1, 'Victoria', 'VIC');"
        "INSERT INTO countries (id, name) VALUES (1, 'Australia')");
  }

  // Every id but customer and contact points at a seeded row, so a test that wants dangling names
  // passes ids that do not exist or deletes the rows.
  int32_t Add(const std::string& title, int32_t customer = 1, int32_t contact = 10, int8_t archived = 0) {
    CreateEnquiryParams p;
    p.created = Timestamp::Now();
    p.title = title;
    p.user_id = 1;
    p.customer_id = customer;
    p.contact_user_id = contact;
    p.state_id = 1;
    p.country_id = 1;
    p.principle_id = 1;
    p.status_id = 1;
    p.gst = true;
    p.archived = archived;
    auto [res, err] = q().CreateEnquiry(ctx(), p);
    EXPECT_TRUE(err.ok()) << err.message();
    return static_cast<int32_t>(res.InsertID);
  }

  template <class Row>
  std::vector<std::string> Titles(const Result<std::vector<Row>>& r) {
    EXPECT_TRUE(r.error.ok()) << r.error.message();
    std::vector<std::string> out;
    for (const auto& e : r.value) out.push_back(e.title);
    return out;
  }

  // The text fills all three search placeholders; 100 rows at offset 0 is more than any test here
  // adds.
  std::vector<std::string> Search(const std::string& text) {
    return Titles(q().SearchEnquiries(ctx(), {text, text, text, 100, 0}));
  }
};

using V = std::vector<std::string>;

TEST_F(EnquiriesTest, CreatedEnquiryReadsBackWithDefaultsAndNames) {
  int32_t id = Add("Flow meters");
  auto [e, err] = q().GetEnquiry(ctx(), id);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_FALSE(e.submitted.Valid);
  // The four counters start at zero, so their sum is zero.
  EXPECT_EQ(e.email_count + e.invoice_count + e.job_count + e.quote_count, 0);
  EXPECT_EQ(e.archived, 0);
  EXPECT_FALSE(e.billing_address_id.Valid);
  EXPECT_EQ(e.user_first_name.String, "Jane");
  EXPECT_EQ(e.customer_name.String, "Riverland Water");
  EXPECT_EQ(e.contact_last_name.String, "Smith");
  EXPECT_EQ(e.contact_mobile, (NullableString{"0412", true}));
  EXPECT_EQ(e.status_name.String, "New");
  EXPECT_EQ(e.principle_short_name.String, "HMT");
  EXPECT_EQ(e.state_shortform.String, "VIC");
  EXPECT_EQ(e.country_name.String, "Australia");
}

TEST_F(EnquiriesTest, DanglingIdsGiveInvalidNamesNotLostRows) {
  // Customer 77 and contact 88 never exist; the deletes then remove the status, principle, state,
  // country and user the enquiry points at.
  int32_t id = Add("Orphan", /*customer=*/77, /*contact=*/88);
  db_.Exec(
      "DELETE FROM statuses; DELETE FROM principles; DELETE FROM states; DELETE FROM countries;"
      "DELETE FROM users WHERE id = 1");
  auto [list, err] = q().ListEnquiries(ctx(), {10, 0});
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(list.size(), 1u);
  const ListEnquiriesRow& row = list[0];
  // Each joined name equals a default NullableString, so the row is kept with invalid names
  // instead of being dropped by the joins.
  for (const NullableString* name : {&row.user_first_name, &row.customer_name, &row.contact_first_name,
                                     &row.contact_phone, &row.status_name, &row.principle_name}) {
    EXPECT_EQ(*name, NullableString{});
  }
  auto [e, get_err] = q().GetEnquiry(ctx(), id);
  ASSERT_TRUE(get_err.ok()) << get_err.message();
  EXPECT_FALSE(e.state_name.Valid);
  EXPECT_FALSE(e.country_name.Valid);
  // A missing customer or contact never matches a search.
  EXPECT_EQ(Search("Smith"), V{});
  // A title match still finds the orphan.
  EXPECT_EQ(Search("Orph"), V{"Orphan"});
}

TEST_F(EnquiriesTest, ArchiveFlagPicksTheList) {
  Add("Active one");
  int32_t archived = Add("Archived one", 1, 10, /*archived=*/1);
  // Archived value 2 is neither current (0) nor archived (1), so it shows in neither list.
  int32_t odd = Add("Neither", 1, 10, /*archived=*/2);
  Add("Active two");
  EXPECT_EQ(Titles(q().ListEnquiries(ctx(), {10, 0})), (V{"Active two", "Active one"}));  // highest id first
  // Limit 1 at offset 1 skips "Active two" and gives the second row.
  EXPECT_EQ(Titles(q().ListEnquiries(ctx(), {1, 1})), (V{"Active one"}));
  // An offset past the end gives an empty list, not an error.
  EXPECT_EQ(Titles(q().ListEnquiries(ctx(), {10, 5})), V{});
  EXPECT_EQ(Titles(q().ListArchivedEnquiries(ctx(), {10, 0})), (V{"Archived one"}));
  EXPECT_EQ(q().GetEnquiry(ctx(), odd).value.archived, 2);

  // Unarchiving sets the flag to 0, so "Archived one" joins the current list by its id; archiving
  // sets 2 to 1.
  ASSERT_TRUE(q().UnarchiveEnquiry(ctx(), archived).ok());
  ASSERT_TRUE(q().ArchiveEnquiry(ctx(), odd).ok());
  ASSERT_TRUE(q().ArchiveEnquiry(ctx(), odd).ok());  // twice is fine
  // Archiving an id with no row still succeeds.
  ASSERT_TRUE(q().ArchiveEnquiry(ctx(), 9999).ok());
  EXPECT_EQ(Titles(q().ListEnquiries(ctx(), {10, 0})), (V{"Active two", "Archived one", "Active one"}));
  EXPECT_EQ(Titles(q().ListArchivedEnquiries(ctx(), {10, 0})), (V{"Neither"}));
}

TEST_F(EnquiriesTest, SearchCoversTitleCustomerAndContactName) {
  Add("Flow meters");
  Add("Pumps", /*customer=*/2, /*contact=*/1);
  Add("Archived flow", 1, 10, /*archived=*/1);
  struct Case {
    std::string text;
    V want;
  } cases[] = {
      {"flow", {"Flow meters"}},   // title; never the archived one
      {"Pacific", {"Pumps"}},      // customer name
      {"Smith", {"Flow meters"}},  // contact's last name
      {"John Smith", {"Flow meters"}}, {"Smith John", {}},   {"Jane M", {"Pumps"}},
      {"", {"Pumps", "Flow meters"}},  {"P_mps", {"Pumps"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.text), c.want) << c.text;
}

TEST_F(EnquiriesTest, UpdatesAndSubmission) {
  int32_t id = Add("Draft");
  // The time has 456 milliseconds; reading it back equal shows the fraction is kept.
  Timestamp sent = Timestamp::FromCivil({2024, 3, 7, 1, 2, 3, 456'000'000});
  ASSERT_TRUE(q().MarkEnquirySubmitted(ctx(), {.submitted = {sent, true}, .id = id}).ok());
  EXPECT_EQ(q().GetEnquiry(ctx(), id).value.submitted, (NullableTime{sent, true}));
  // Status 5 has no row, yet the update succeeds.
  ASSERT_TRUE(q().UpdateEnquiryStatus(ctx(), {.status_id = 5, .id = id}).ok());

  // Set outside the update so the update can be seen to leave the counters alone.
  db_.Exec("UPDATE enquiries SET quote_count = 3");
  UpdateEnquiryParams u;
  u.title = "Final";
  u.user_id = 1;
  u.customer_id = 2;
  u.status_id = 1;
  u.shipping_address_id = {4, true};
  u.id = id;  // submitted not valid: cleared
  ASSERT_TRUE(q().UpdateEnquiry(ctx(), u).ok());
  auto [e, err] = q().GetEnquiry(ctx(), id);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(e.title, "Final");
  EXPECT_FALSE(e.submitted.Valid);
  EXPECT_EQ(e.customer_name.String, "Pacific Labs");
  EXPECT_EQ(e.shipping_address_id, (NullableInt32{4, true}));
  EXPECT_EQ(e.quote_count, 3);  // counters and created stay
  EXPECT_EQ(e.archived, 0);
}

}  // namespace
}  // namespace kez::testing

// The demo data loads into the schema and every list reads it back whole.
#include <gtest/gtest.h>

#include <set>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

// Each test gets a fresh seeded database and a pool opened on it, so reads see only the demo rows.
class SeedTest : public ::testing::Test {
 protected:
  // An open error only marks the test failed here and does not stop construction.
  SeedTest() : db_(/*with_seed=*/true) {
    auto [pool, err] = Pool::Open(ConfigFor(db_));
    EXPECT_TRUE(err.ok()) << err.message();
    pool_ = std::move(pool);
  }
  // Declared before pool_, so the database is built first and outlives the pool on destruction.
  TestDatabase db_;
  std::unique_ptr<Pool> pool_;
};

// Records a failed query as a test failure and still returns a size, so one broken list does not
// hide the checks after it.
template <class T>
size_t Count(const Result<std::vector<T>>& r) {
  EXPECT_TRUE(r.error.ok()) << r.error.message();
  return r.value.size();
}

TEST_F(SeedTest, EveryListReadsTheDemoOffice) {
  Queries q(*pool_);
  const Context& ctx = Context::Background();
  // A limit of 1000 lets each paged list return every seeded row in one page.
  PageParams all{.limit = 1000, .offset = 0};
  EXPECT_GE(Count(q.GetAllCountries(ctx)), 40u);
  // States are checked exactly; the other lists only need at least the seeded minimum.
  EXPECT_EQ(Count(q.GetAllStates(ctx)), 9u);
  EXPECT_GE(Count(q.GetAllPrinciples(ctx)), 3u);
  EXPECT_GE(Count(q.GetAllStatuses(ctx)), 4u);
  EXPECT_GE(Count(q.GetAllUsers(ctx)), 5u);
  EXPECT_GE(Count(q.ListCustomers(ctx, all)), 3u);
  EXPECT_GE(Count(q.ListAddresses(ctx, all)), 3u);
  EXPECT_GE(Count(q.ListProducts(ctx, all)), 3u);
  EXPECT_GE(Count(q.ListPurchaseOrders(ctx, all)), 1u);
  EXPECT_GE(Count(q.ListAttachments(ctx, all)), 1u);
  EXPECT_GE(Count(q.ListArchivedAttachments(ctx, all)), 1u);
  EXPECT_GE(Count(q.ListEnquiries(ctx, all)), 3u);
  EXPECT_GE(Count(q.ListArchivedEnquiries(ctx, all)), 1u);
  EXPECT_GE(Count(q.ListDocuments(ctx, all)), 5u);
  EXPECT_GE(Count(q.ListLineItems(ctx, all)), 5u);
  EXPECT_GE(Count(q.ListStatuses(ctx, all)), 4u);

  // A document of each kind, with its items and joined names.
  auto [recent, err] = q.GetRecentDocuments(ctx, 10);
  ASSERT_TRUE(err.ok()) << err.message();
  std::set<std::string> kinds;
  // The ten most recent documents must cover all five kinds, so a missing kind shows up as a set
  // mismatch.
  for (const auto& d : recent) kinds.insert(d.type.value);
  EXPECT_EQ(kinds, (std::set<std::string>{"quote", "invoice", "purchaseOrder", "orderAck", "packingList"}));
  for (const auto& d : recent) {
    // Each recent document must join to a user with a username.
    auto [doc, doc_err] = q.GetDocumentWithUser(ctx, d.id);
    ASSERT_TRUE(doc_err.ok()) << doc_err.message();
    EXPECT_TRUE(doc.user_username.Valid);
    EXPECT_TRUE(q.GetLineItemsTable(ctx, d.id).error.ok());
  }
  auto [enquiry, enquiry_err] = q.GetEnquiry(ctx, 1);
  ASSERT_TRUE(enquiry_err.ok()) << enquiry_err.message();
  EXPECT_TRUE(enquiry.customer_name.Valid && enquiry.contact_email.Valid && enquiry.state_name.Valid);
  // Relies on the seed giving document 3 a purchase order.
  EXPECT_TRUE(q.GetPurchaseOrderByDocumentID(ctx, 3).error.ok());
}

}  // namespace
}  // namespace kez::testing

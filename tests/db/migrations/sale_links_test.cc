// The sale chain's upgrade of existing data: a quote made before the chain
// is linked to an enquiry only when its reference is exactly the title of
// one enquiry and of no other; every other document stays unlinked.
#include <gtest/gtest.h>

#include "db/db_test_fixture.h"
#include "db/migrations/migrator.h"
#include "support/test_database.h"

namespace kez::migrations {
namespace {

using testing::ConfigFor;
using testing::TestDatabase;

TEST(SaleLinksMigration, LinksOnlyQuotesThatNameExactlyOneEnquiry) {
  TestDatabase db(TestDatabase::Schema::kEmpty);
  db.Exec(TestDatabase::ReadProjectFile("tests/db/migrations/fixtures/schema-de3bb8b.sql"));
  db.Exec(
      "INSERT INTO enquiries (id, created, title, user_id, customer_id, comments, gst) VALUES "
      "(1, NOW(), 'Gauges for Berri', 1, 5, '', 0),"
      "(2, NOW(), 'Pressure gauges for the treatment plant', 1, 5, '', 1),"
      "(3, NOW(), 'Pressure gauges for the treatment plant', 1, 6, '', 1);"
      "INSERT INTO documents (id, type, created, user_id, kez_reference, revision, pdf_created_at, "
      "email_sent_at) VALUES "
      "(10, 'quote', NOW(), 1, 'Gauges for Berri', 0, NOW(), NOW()),"
      "(11, 'quote', NOW(), 1, 'Gauges for Berri', 1, NOW(), NOW()),"
      "(12, 'quote', NOW(), 1, 'Pressure gauges for the treatment plant', 0, NOW(), NOW()),"
      "(13, 'quote', NOW(), 1, 'GAUGES FOR BERRI', 0, NOW(), NOW()),"
      "(14, 'invoice', NOW(), 1, 'Gauges for Berri', 0, NOW(), NOW()),"
      "(15, 'quote', NOW(), 1, '', 0, NOW(), NOW());");
  auto [pool, open_err] = Pool::Open(ConfigFor(db, 2));
  ASSERT_TRUE(open_err.ok()) << open_err.message();
  auto [applied, err] = Migrate(*pool, Context::Background());
  ASSERT_TRUE(err.ok()) << err.message();

  // Both revisions of the one matching quote, with its enquiry's customer and
  // GST; the shared title, the other letter case, the invoice and the empty
  // reference stay unlinked.
  EXPECT_EQ(db.Scalar("SELECT GROUP_CONCAT(CONCAT_WS('/', document_id, enquiry_id, customer_id, chain_id, "
                      "revision, state, gst) ORDER BY document_id SEPARATOR ' ') FROM document_sales"),
            "10/1/5/10/0/draft/0 11/1/5/11/1/draft/0");
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM documents"), "6");
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM document_series"), "5");
}

}  // namespace
}  // namespace kez::migrations

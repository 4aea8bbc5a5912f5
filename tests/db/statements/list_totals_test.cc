// The kept totals of the enquiry and document lists against counting the
// rows (the COUNT(*) each stands for), after every kind of change the rows
// can go through: many rows at once, archiving and bringing back, edits that
// leave the counted column alone, a document changing type, deletes, a
// rolled-back transaction, and type names written in another case or with
// trailing blanks (which the column's comparison treats as the same type).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_test_fixture.h"
#include "db/statements/list_counts.h"

namespace kez::testing {
namespace {

class ListTotalsTest : public DbTest {
 protected:
  void ExpectTotalsMatchTheRows() {
    ListCounts counts(*pool_);
    for (bool archived : {false, true}) {
      SCOPED_TRACE(archived ? "archived enquiries" : "current enquiries");
      auto [n, err] = counts.CountEnquiries(ctx(), archived);
      ASSERT_TRUE(err.ok()) << err.message();
      EXPECT_EQ(std::to_string(n),
                db_.Scalar(std::string("SELECT COUNT(*) FROM enquiries e WHERE e.archived = ") +
                           (archived ? "1" : "0")));
    }
    auto [all, err] = counts.CountDocuments(ctx());
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(std::to_string(all), db_.Scalar("SELECT COUNT(*) FROM documents"));
    for (const char* type : {"quote", "invoice", "purchaseOrder", "orderAck", "packingList", "QUOTE",
                             "invoice  ", "nothing", ""}) {
      SCOPED_TRACE(std::string("type '") + type + "'");
      auto [n, type_err] = counts.CountDocumentsByType(ctx(), type);
      ASSERT_TRUE(type_err.ok()) << type_err.message();
      EXPECT_EQ(std::to_string(n),
                db_.Scalar(std::string("SELECT COUNT(*) FROM documents WHERE type = '") + type + "'"));
    }
  }
};

TEST_F(ListTotalsTest, FollowTheRowsThroughEveryChange) {
  struct Step {
    const char* label;
    const char* sql;
  };
  const Step steps[] = {
      {"empty", ""},
      {"many enquiries at once",
       "INSERT INTO enquiries (id, title, created, user_id, customer_id, archived, comments) "
       "SELECT seq, 'E', NOW(), 1, 1, seq % 5 = 0, '' FROM seq_1_to_500"},
      {"many documents at once",
       "INSERT INTO documents (id, type, created, user_id, pdf_created_at, email_sent_at) "
       "SELECT seq, ELT(1 + seq % 5, 'quote', 'invoice', 'purchaseOrder', 'orderAck', 'packingList'), NOW(), "
       "1, "
       "NOW(), NOW() FROM seq_1_to_300"},
      {"archive some", "UPDATE enquiries SET archived = 1 WHERE id BETWEEN 1 AND 40"},
      {"bring some back", "UPDATE enquiries SET archived = 0 WHERE id BETWEEN 30 AND 60"},
      {"archive what is archived already", "UPDATE enquiries SET archived = 1 WHERE id <= 10"},
      {"edit other columns",
       "UPDATE enquiries SET title = 'F', status_id = 2; UPDATE documents SET revision = 2"},
      {"change the type of some", "UPDATE documents SET type = 'invoice' WHERE id % 7 = 0"},
      {"change the type to the same", "UPDATE documents SET type = type WHERE id < 50"},
      {"change an id", "UPDATE enquiries SET id = 9000 WHERE id = 100"},
      {"delete some", "DELETE FROM enquiries WHERE id % 3 = 0; DELETE FROM documents WHERE id % 4 = 0"},
      {"a rolled-back transaction",
       "START TRANSACTION; DELETE FROM enquiries; DELETE FROM documents; "
       "INSERT INTO enquiries (title, created, user_id, customer_id, archived, comments) "
       "VALUES ('R', NOW(), 1, 1, 1, ''); ROLLBACK"},
      {"delete everything", "DELETE FROM enquiries; DELETE FROM documents"},
      {"one more of each",
       "INSERT INTO enquiries (title, created, user_id, customer_id, archived, comments) "
       "VALUES ('N', NOW(), 1, 1, 0, ''); "
       "INSERT INTO documents (type, created, user_id, pdf_created_at, email_sent_at) "
       "VALUES ('orderAck', NOW(), 1, NOW(), NOW())"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    if (*step.sql != '\0') db_.Exec(step.sql);
    ExpectTotalsMatchTheRows();
  }
}

}  // namespace
}  // namespace kez::testing

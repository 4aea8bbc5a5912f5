// Documents: recent activity with display names, lists by type, updates.
#include <gtest/gtest.h>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

class DocumentsTest : public DbTest {
 protected:
  void SetUp() override {
    // User 1 is the default creator in Add; tests that need an orphan pass an id with no user row.
    db_.Exec("INSERT INTO users (id, username, first_name, last_name) VALUES (1, 'jm', 'Jane', 'Morris')");
  }

  // Creates a document at nine on the given day of the month, so a larger day is a newer document,
  // and returns its insert id narrowed to 32 bits.
  int32_t Add(std::string_view type, const std::string& reference, int day, int32_t user = 1) {
    CreateDocumentParams p;
    // The kind is set from raw text, so a kind with no named constant can be stored.
    p.type.value = type;
    p.created = Timestamp::FromCivil({2024, 1, day, 9, 0, 0});
    p.user_id = user;
    p.kez_reference = reference;
    // Every document starts with a valid bill_to, which the update test later sees cleared.
    p.bill_to = {"Bill <to>", true};
    auto [res, err] = q().CreateDocument(ctx(), p);
    EXPECT_TRUE(err.ok()) << err.message();
    return static_cast<int32_t>(res.InsertID);
  }
};

TEST_F(DocumentsTest, RecentDocumentsCarryDisplayNames) {
  db_.Exec("ALTER TABLE documents MODIFY type VARCHAR(32) NOT NULL");  // to hold an unknown kind
  // The expected display name is the kind's label followed by the reference; an unknown kind shows
  // its raw text.
  struct Case {
    std::string_view type;
    std::string reference, display;
  } cases[] = {
      {DocumentsType::kQuote, "Q-1001", "Quote Q-1001"},
      {DocumentsType::kInvoice, "I-5", "Invoice I-5"},
      {DocumentsType::kPurchaseOrder, "PO-9", "Purchase Order PO-9"},
      {DocumentsType::kOrderAck, "OA-2", "Order Ack OA-2"},
      {DocumentsType::kPackingList, "P-7", "Packing List P-7"},
      {"creditNote", "CN-1", "creditNote CN-1"},
  };
  int day = 1;
  // Days 1 to 6 in case order make the last case the newest document.
  for (const Case& c : cases) Add(c.type, c.reference, day++);
  auto [rows, err] = q().GetRecentDocuments(ctx(), 10);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[std::size(cases) - 1 - i];  // newest first
    EXPECT_EQ(rows[i].kez_reference, c.reference);
    // display_name is compared as a valid raw value, not as a nullable string.
    EXPECT_EQ(rows[i].display_name, (RawValue{c.display, true}));
    EXPECT_EQ(rows[i].created_by_username, (NullableString{"jm", true}));
  }
}

TEST_F(DocumentsTest, RecentDocumentsAreTheNewestAndKeepOrphans) {
  // Eleven quotes; the newest, on day 11, belongs to user 5, who has no row.
  for (int day = 1; day <= 11; ++day)
    Add(DocumentsType::kQuote, "Q-" + std::to_string(day), day, day == 11 ? 5 : 1);
  auto [rows, err] = q().GetRecentDocuments(ctx(), 10);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows.front().kez_reference, "Q-11");
  // With a limit of 10, the oldest document (day 1) is the one left out.
  EXPECT_EQ(rows.back().kez_reference, "Q-2");           // the oldest is left out
  // The orphan document is kept, and only its username is invalid.
  EXPECT_FALSE(rows.front().created_by_username.Valid);  // its user does not exist
}

TEST_F(DocumentsTest, ListsByTypeAndPages) {
  Add(DocumentsType::kQuote, "Q-1", 1);
  Add(DocumentsType::kInvoice, "I-1", 2);
  Add(DocumentsType::kQuote, "Q-2", 3);
  auto refs = [](const Result<std::vector<Document>>& r) {
    EXPECT_TRUE(r.error.ok()) << r.error.message();
    std::vector<std::string> out;
    for (const auto& d : r.value) out.push_back(d.kez_reference);
    return out;
  };
  using V = std::vector<std::string>;
  // The newest two by creation: Q-2 (day 3), then I-1 (day 2).
  EXPECT_EQ(refs(q().ListDocuments(ctx(), {2, 0})), (V{"Q-2", "I-1"}));
  EXPECT_EQ(refs(q().ListDocumentsByType(ctx(), {DocumentsType{"quote"}, 10, 0})), (V{"Q-2", "Q-1"}));
  EXPECT_EQ(refs(q().ListDocumentsByType(ctx(), {DocumentsType{"packingList"}, 10, 0})), V{});
  // An unknown kind gives an empty list without an error, since refs also checks the error.
  EXPECT_EQ(refs(q().ListDocumentsByType(ctx(), {DocumentsType{"nonsense"}, 10, 0})), V{});
}

TEST_F(DocumentsTest, UpdateKeepsCreatedAndJoinsBothUsers) {
  db_.Exec(
      "INSERT INTO users (id, username, first_name, last_name, email) VALUES (2, 'pk', 'Priya', 'Kaur', "
      "'p@k')");
  int32_t id = Add(DocumentsType::kQuote, "Q-1", 5);
  Document before = q().GetDocument(ctx(), id).value;
  EXPECT_EQ(before.bill_to, (NullableString{"Bill <to>", true}));
  // pdf_created_at is not set on creation and reads back as the zero time.
  EXPECT_TRUE(before.pdf_created_at.IsZero());

  // bill_to is left unset here, and the update clears it, as checked below.
  UpdateDocumentParams u;
  u.type.value = DocumentsType::kInvoice;
  u.user_id = 1;
  u.kez_reference = "INV-1";
  u.pdf_created_at = Timestamp::FromCivil({2024, 2, 1, 8, 30, 0});
  u.pdf_created_by_user_id = 2;
  u.revision = 2;
  u.id = id;
  ASSERT_TRUE(q().UpdateDocument(ctx(), u).ok());
  auto [d, err] = q().GetDocumentWithUser(ctx(), id);
  ASSERT_TRUE(err.ok()) << err.message();
  // The update leaves created as it was.
  EXPECT_EQ(d.created, before.created);
  EXPECT_EQ(d.type, "invoice");
  EXPECT_FALSE(d.bill_to.Valid);
  EXPECT_EQ(d.pdf_created_at, u.pdf_created_at);
  EXPECT_EQ(d.user_first_name.String, "Jane");
  EXPECT_EQ(d.pdf_creator_email, (NullableString{"p@k", true}));

  // Removing both users leaves the document readable; both user joins give invalid names.
  db_.Exec("DELETE FROM users");
  auto [orphan, orphan_err] = q().GetDocumentWithUser(ctx(), id);
  ASSERT_TRUE(orphan_err.ok()) << orphan_err.message();
  EXPECT_FALSE(orphan.user_username.Valid);
  EXPECT_FALSE(orphan.pdf_creator_username.Valid);
  // A missing id is reported as NoRows instead of an empty document.
  EXPECT_EQ(q().GetDocumentWithUser(ctx(), 999).error, NoRows());
}

}  // namespace
}  // namespace kez::testing

// Products, purchase orders and attachments.
#include <gtest/gtest.h>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

// There is no seed data; each test creates what it reads through the statements from q().
class ProductsTest : public DbTest {};

// The four titles mix case. A binary order would put "Valve 10" before "pump B", so getting Gauge,
// Pump A and pump B from a limit of 3 shows the list order ignores case.
TEST_F(ProductsTest, ProductsListAndSearchByTitle) {
  for (const char* title : {"Valve 10", "pump B", "Pump A", "Gauge"}) {
    CreateProductParams p;
    p.title = title;
    p.notes = {"n", true};
    ASSERT_TRUE(q().CreateProduct(ctx(), p).error.ok());
  }
  auto titles = [](const Result<std::vector<Product>>& r) {
    EXPECT_TRUE(r.error.ok()) << r.error.message();
    std::vector<std::string> out;
    for (const auto& p : r.value) out.push_back(p.title);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(titles(q().ListProducts(ctx(), {.limit = 3, .offset = 0})), (V{"Gauge", "Pump A", "pump B"}));
  // "PUMP" finds both pump titles whatever their case, in the same title order as the list.
  EXPECT_EQ(titles(q().SearchProductsByTitle(ctx(), {.concat = "PUMP", .limit = 10, .offset = 0})),
            (V{"Pump A", "pump B"}));
  // With a limit of 1 and an offset of 1, the search returns the second of the two pump matches.
  EXPECT_EQ(titles(q().SearchProductsByTitle(ctx(), {.concat = "pump", .limit = 1, .offset = 1})),
            (V{"pump B"}));

  // The first product in list order is Gauge, as the check above showed.
  Product gauge = q().ListProducts(ctx(), {.limit = 1, .offset = 0}).value[0];
  // Only title, stock and id are set; notes stays at its default, so the read-back shows whether
  // the update rewrites columns it was not given.
  UpdateProductParams u;
  u.title = "Gauge 2";
  u.stock = true;
  u.id = gauge.id;
  ASSERT_TRUE(q().UpdateProduct(ctx(), u).ok());
  Product updated = q().GetProduct(ctx(), gauge.id).value;
  EXPECT_TRUE(updated.stock);
  EXPECT_FALSE(updated.notes.Valid);  // nullable fields not given are cleared
}

// Each order is added through the lambda, which returns its InsertID narrowed to int32. The
// undated order passes a default Timestamp and document 0, and every order leaves the dispatch
// date and currency unset.
TEST_F(ProductsTest, PurchaseOrdersKeepZeroDatesAndFindTheirDocument) {
  auto add = [&](const std::string& title, Timestamp issued, int32_t document) {
    CreatePurchaseOrderParams p;
    p.title = title;
    p.issue_date = issued;
    p.document_id = document;
    auto [res, err] = q().CreatePurchaseOrder(ctx(), p);
    EXPECT_TRUE(err.ok()) << err.message();
    return static_cast<int32_t>(res.InsertID);
  };
  int32_t old_id = add("Old order", Timestamp::FromCivil({2023, 1, 5}), 3);
  add("New order", Timestamp::FromCivil({2024, 6, 1}), 4);
  int32_t undated = add("Undated order", Timestamp(), 0);

  PurchaseOrder zero = q().GetPurchaseOrder(ctx(), undated).value;
  EXPECT_TRUE(zero.issue_date.IsZero());
  EXPECT_TRUE(zero.dispatch_date.IsZero());
  EXPECT_FALSE(zero.currency_id.Valid);

  auto [list, err] = q().ListPurchaseOrders(ctx(), {.limit = 10, .offset = 0});
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].title, "New order");  // newest issue date first
  EXPECT_EQ(list[2].title, "Undated order");
  // A lowercase "old" matches only "Old order", so the title search ignores case.
  auto [found, found_err] =
      q().SearchPurchaseOrdersByTitle(ctx(), {.concat = "old", .limit = 10, .offset = 0});
  ASSERT_EQ(found.size(), 1u);

  // Document 3 was given to the old order when it was added. An unknown document id returns the
  // NoRows error itself, compared as an error value.
  EXPECT_EQ(q().GetPurchaseOrderByDocumentID(ctx(), 3).value.id, old_id);
  EXPECT_EQ(q().GetPurchaseOrderByDocumentID(ctx(), 99).error, NoRows());

  // The update leaves issue_date unset, so the old order's 2023-01-05 issue date is replaced by
  // the zero date, as checked below.
  UpdatePurchaseOrderParams u;
  u.title = "Old order";
  // At +11 hours, midnight on 1 February 2023 is 13:00 UTC on 31 January, so the stored date is 31
  // January.
  u.dispatch_date = Timestamp::FromCivil({2023, 2, 1, 0, 0, 0}, 11 * 3600);  // a local midnight
  u.currency_id = {2, true};
  u.id = old_id;
  ASSERT_TRUE(q().UpdatePurchaseOrder(ctx(), u).ok());
  PurchaseOrder updated = q().GetPurchaseOrder(ctx(), old_id).value;
  EXPECT_TRUE(updated.issue_date.IsZero());
  // A date column keeps the UTC date of the instant written.
  EXPECT_EQ(updated.dispatch_date, Timestamp::FromCivil({2023, 1, 31}));
  EXPECT_EQ(updated.currency_id, (NullableInt32{2, true}));
  // Once the order is deleted, the lookup by document id again finds no row.
  ASSERT_TRUE(q().DeletePurchaseOrder(ctx(), old_id).ok());
  EXPECT_EQ(q().GetPurchaseOrderByDocumentID(ctx(), 3).error, NoRows());
}

// Deleting an attachment keeps the row: it leaves the main list, appears in the archived list, and
// is still readable by id.
TEST_F(ProductsTest, DeletingAnAttachmentArchivesIt) {
  CreateAttachmentParams p{.principle_id = 1,
                           .name = "Price list",
                           .filename = "p.pdf",
                           .file = "attachments_files/p.pdf",
                           .type = "application/pdf",
                           .size = 1234,
                           .description = ""};
  auto [res, err] = q().CreateAttachment(ctx(), p);
  ASSERT_TRUE(err.ok()) << err.message();
  int32_t id = static_cast<int32_t>(res.InsertID);
  // The modified time is pushed back so that the time written by the delete is certainly later,
  // even within the same second as the insert.
  db_.Exec("UPDATE attachments SET modified = '2020-01-01 00:00:00' WHERE id = " + std::to_string(id));
  Attachment before = q().GetAttachment(ctx(), id).value;
  EXPECT_FALSE(before.archived);
  PageParams page{.limit = 10, .offset = 0};
  EXPECT_EQ(q().ListAttachments(ctx(), page).value.size(), 1u);

  // Delete here sets the archived flag and bumps modified, which the next checks read.
  ASSERT_TRUE(q().DeleteAttachment(ctx(), id).ok());
  EXPECT_TRUE(q().ListAttachments(ctx(), page).value.empty());
  EXPECT_EQ(q().ListArchivedAttachments(ctx(), page).value.size(), 1u);
  Attachment after = q().GetAttachment(ctx(), id).value;
  EXPECT_TRUE(after.archived);
  EXPECT_GT(after.modified, before.modified);

  // The update takes only the name, description and id; the filename and size given at creation
  // are unchanged afterwards.
  ASSERT_TRUE(q().UpdateAttachment(ctx(), {.name = "Old list", .description = "2024", .id = id}).ok());
  Attachment renamed = q().GetAttachment(ctx(), id).value;
  EXPECT_EQ(renamed.name, "Old list");
  EXPECT_EQ(renamed.filename, "p.pdf");
  EXPECT_EQ(renamed.size, 1234);
}

}  // namespace
}  // namespace kez::testing

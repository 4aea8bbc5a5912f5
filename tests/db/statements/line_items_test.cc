// Line items: numeric item order, the largest item number, product names.
#include <gtest/gtest.h>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

class LineItemsTest : public DbTest {
 protected:
  // Every item gets net price "12.50"; the product is invalid unless one is passed.
  int32_t Add(const std::string& number, int32_t document, NullableInt32 product = {}) {
    CreateLineItemParams p;
    p.item_number = number;
    p.title = "Item " + number;
    p.document_id = document;
    p.product_id = product;
    p.has_price = 1;
    p.net_price = {"12.50", true};
    auto [res, err] = q().CreateLineItem(ctx(), p);
    EXPECT_TRUE(err.ok()) << err.message();
    return static_cast<int32_t>(res.InsertID);
  }

  template <class Row>
  static std::vector<std::string> Numbers(const Result<std::vector<Row>>& r) {
    EXPECT_TRUE(r.error.ok()) << r.error.message();
    std::vector<std::string> out;
    for (const auto& item : r.value) out.push_back(item.item_number);
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(LineItemsTest, ItemNumbersOrderNumerically) {
  // Added out of order; "10.00" sorting last shows numeric order, since as text it would sort
  // before "2.00".
  for (const char* n : {"10.00", "2.00", "1.00"}) Add(n, 1);
  Add("1.50", 2);
  EXPECT_EQ(Numbers(q().ListLineItemsByDocument(ctx(), 1)), (V{"1.00", "2.00", "10.00"}));
  EXPECT_EQ(Numbers(q().GetLineItemsTable(ctx(), 1)), (V{"1.00", "2.00", "10.00"}));
  // All documents together interleave by number.
  EXPECT_EQ(Numbers(q().ListLineItems(ctx(), {10, 0})), (V{"1.00", "1.50", "2.00", "10.00"}));
  // Limit 2 at offset 1 skips "1.00" across both documents.
  EXPECT_EQ(Numbers(q().ListLineItems(ctx(), {2, 1})), (V{"1.50", "2.00"}));
  EXPECT_EQ(q().GetLineItem(ctx(), 1).value.net_price, (NullableString{"12.50", true}));
}

TEST_F(LineItemsTest, MaxItemNumberIsTheDatabasesText) {
  struct Case {
    int32_t document;
    RawValue want;
  } cases[] = {{1, {"3.00", true}}, {2, {"10.00", true}}, {404, {"0.00", true}}};
  for (const char* n : {"1.00", "3.00", "2.00"}) Add(n, 1);
  for (const char* n : {"9.00", "10.00"}) Add(n, 2);
  for (const Case& c : cases) {
    auto [max, err] = q().GetMaxItemNumber(ctx(), c.document);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(max, c.want) << c.document;
  }
}

TEST_F(LineItemsTest, ProductNamesOfMissingProductsAreInvalid) {
  CreateProductParams product;
  product.title = "Flow meter";
  product.model_number = {"EMF-100", true};
  int32_t product_id = static_cast<int32_t>(q().CreateProduct(ctx(), product).value.InsertID);
  Add("1.00", 1, {product_id, true});
  // Has no product, so its product title is invalid from the start.
  int32_t plain = Add("2.00", 1);

  auto [rows, err] = q().GetLineItemsTable(ctx(), 1);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].product_title, (NullableString{"Flow meter", true}));
  EXPECT_EQ(rows[0].model_number, (NullableString{"EMF-100", true}));
  EXPECT_FALSE(rows[1].product_title.Valid);

  // Deleting the product keeps the line item and its product_id; only the joined title and model
  // number turn invalid.
  ASSERT_TRUE(q().DeleteProduct(ctx(), product_id).ok());
  rows = q().GetLineItemsTable(ctx(), 1).value;
  ASSERT_EQ(rows.size(), 2u);  // the line item stays
  EXPECT_EQ(rows[0].product_id, (NullableInt32{product_id, true}));
  EXPECT_FALSE(rows[0].product_title.Valid);
  EXPECT_FALSE(rows[0].model_number.Valid);

  // Updating clears the product and can move the item to another document.
  LineItem item = q().GetLineItem(ctx(), rows[0].id).value;
  // product_id and net_price are left unset, so the update clears both, as checked below.
  UpdateLineItemParams u;
  u.item_number = item.item_number;
  u.option = true;
  u.title = item.title;
  u.document_id = 2;
  u.id = item.id;
  ASSERT_TRUE(q().UpdateLineItem(ctx(), u).ok());
  LineItem moved = q().GetLineItem(ctx(), item.id).value;
  EXPECT_FALSE(moved.product_id.Valid);
  EXPECT_TRUE(moved.option);
  EXPECT_EQ(moved.document_id, 2);
  EXPECT_FALSE(moved.net_price.Valid);

  ASSERT_TRUE(q().DeleteLineItem(ctx(), plain).ok());
  // Deleting an id with no row still succeeds; reading a deleted item gives NoRows.
  ASSERT_TRUE(q().DeleteLineItem(ctx(), 9999).ok());
  EXPECT_EQ(q().GetLineItem(ctx(), plain).error, NoRows());
}

}  // namespace
}  // namespace kez::testing

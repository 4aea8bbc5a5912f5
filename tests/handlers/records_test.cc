// Products and purchase orders over the JSON API.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::LiveServerTest;

using RecordsTest = LiveServerTest;

TEST_F(RecordsTest, ProductCreateTakesJSONOnly) {
  // A form-encoded body is refused with a plain-text 400.
  auto bad =
      Call("POST", "/api/v1/products", "title=x", {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.Header("Content-Type"), "text/plain; charset=utf-8");

  // An empty object creates product 1 with every field zeroed. Nullable text fields come back as
  // String/Valid pairs with Valid false.
  auto r = SendJSON("POST", "/products", "{}");
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(r.body, "{\"id\":1}\n");
  auto got = GetJSON("/api/v1/products/1");
  EXPECT_EQ(got.body,
            R"({"id":1,"principle_id":0,"product_category_id":0,"title":"","description":"",)"
            R"("model_number":{"String":"","Valid":false},"model_number_format":{"String":"","Valid":false},)"
            R"("notes":{"String":"","Valid":false},"stock":false,"item_code":"","item_description":""})"
            "\n");

  r = SendJSON("PUT", "/api/v1/products/1", R"({"title":"Flow meter <FM-2>","stock":true})");
  EXPECT_EQ(r.status, 204);
  EXPECT_NE(GetJSON("/api/v1/products/1").body.find(R"("title":"Flow meter \u003cFM-2\u003e")"),
            std::string::npos);
  // A number where stock expects a boolean is a 400 whose message names the member.
  auto wrong_kind = SendJSON("PUT", "/api/v1/products/1", R"({"stock":1})");
  EXPECT_EQ(wrong_kind.status, 400);
  EXPECT_NE(wrong_kind.body.find("stock"), std::string::npos) << "the message names the member";
  // PUT to an id with no row still answers 204 without creating it. Routes without the /api/v1
  // prefix reach the same handlers.
  EXPECT_EQ(SendJSON("PUT", "/products/55", "{}").status, 204);
  ExpectTextError(GetJSON("/api/v1/products/55"), 404, "Product not found");
  ExpectTextError(GetJSON("/api/v1/products/search"), 400, "Search query required");
  EXPECT_NE(GetJSON("/api/v1/products/search?q=meter").body.find("Flow meter"), std::string::npos);
  EXPECT_EQ(Call("DELETE", "/products/1").status, 204);
  EXPECT_EQ(GetJSON("/api/v1/products").body, "[]\n");
}

TEST_F(RecordsTest, PurchaseOrdersKeepZeroDates) {
  auto r = SendJSON("POST", "/api/v1/purchase-orders",
                    R"({"title":"PO for pumps","issue_date":"2024-03-07T00:00:00Z","document_id":3})");
  ASSERT_EQ(r.status, 201) << r.body;
  auto got = GetJSON("/api/v1/purchase-orders/1");
  EXPECT_NE(got.body.find(R"("issue_date":"2024-03-07T00:00:00Z","dispatch_date":"0001-01-01T00:00:00Z")"),
            std::string::npos)
      << got.body;
  // A date with no time part is rejected with 400.
  EXPECT_EQ(SendJSON("POST", "/api/v1/purchase-orders", R"({"issue_date":"2024-03-07"})").status, 400);
  ExpectTextError(GetJSON("/api/v1/purchase-orders/abc"), 400, "Invalid purchase order ID");
  ExpectTextError(GetJSON("/api/v1/purchase-orders/2"), 404, "Purchase order not found");
  EXPECT_NE(GetJSON("/api/v1/purchase-orders/search?q=pumps").body, "[]\n");
  EXPECT_EQ(Call("DELETE", "/purchase-orders/1").status, 204);
}

}  // namespace
}  // namespace kez

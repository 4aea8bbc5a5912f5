// Text that a column cannot hold, sent to the routes that store what they
// are given: the client's fault, answered 400 naming the field, never a 500
// carrying the database's message; nothing is stored.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;

class WriteErrorsTest : public testing::LiveServerTest {};

TEST_F(WriteErrorsTest, TextTheColumnCannotHoldIsRefusedNamingTheField) {
  db_->Exec(
      "INSERT INTO customers (id, name, trading_name, created, notes, discount_pricing_policies, "
      "payment_terms, "
      "customer_category_id) VALUES (5, 'Riverland Water', '', NOW(), '', '', '', 0)");
  const std::string long_name(300, 'n');
  struct Case {
    std::string method, target, body, message;
  } cases[] = {
      {"POST", "/api/v1/customers", R"({"name":")" + long_name + "\"}",
       "name: the text is longer than the field holds"},
      {"PUT", "/api/v1/customers/5", R"({"name":")" + long_name + "\"}",
       "name: the text is longer than the field holds"},
      {"POST", "/api/v1/products", R"({"principle_id":1,"title":")" + long_name + "\"}",
       "title: the text is longer than the field holds"},
      {"POST", "/api/v1/countries", R"({"name":")" + long_name + "\"}",
       "name: the text is longer than the field holds"},
      {"POST", "/api/v1/enquiries", R"({"title":")" + long_name + R"(","user_id":1,"customer_id":5})",
       "title: the text is longer than the field holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    ExpectTextError(SendJSON(c.method, c.target, c.body), 400, c.message);
  }
  // Invalid UTF-8 through a form.
  ExpectTextError(SendForm("POST", "/countries/add", "name=bad+%FF+byte"), 400,
                  "name: the text is not valid UTF-8");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM products"), "0");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM countries"), "0");
  EXPECT_EQ(db_->Scalar("SELECT name FROM customers WHERE id = 5"), "Riverland Water");
}

}  // namespace
}  // namespace kez

// The address operations through the running server: where the customer of
// a new address comes from, form defaults, and the HTML fragments with every
// inserted text escaped for the place it lands.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::GoldenReplies;
using testing::HostileTexts;
using testing::HttpReply;
using testing::LiveServerTest;
using testing::PercentEncode;
using testing::SqlHex;

// Fixture over the live server that reads an address back as one pipe-joined string, so each case
// can check every stored column with a single comparison.
class AddressesTest : public LiveServerTest {
 protected:
  // name|address|city|type|postcode|state|country|customer of one address.
  std::string Row(int id) {
    // The id is formatted from an int, so the query text is always a plain number; state, country
    // and customer come back as numbers, which is how the defaults (1 on create, 0 on update) show
    // up in the expected rows.
    return db_->Scalar(
        "SELECT CONCAT_WS('|', name, address, city, type, postcode, state_id, country_id, customer_id) "
        "FROM addresses WHERE id=" +
        std::to_string(id));
  }
};

// The customer comes from the numeric path segment on the form route, where "abc" gives 0 and a
// form customer_id is not read, but from the body on the API route. A non-numeric or overflowing
// state_id falls back to 1, and JSON keys replace the same keys of the form or query.
TEST_F(AddressesTest, CreateTakesTheCustomerFromPathFormOrJSON) {
  const std::string fields = "name=Head+office&address=1+Main+St&city=Perth&postcode=6000&type=bill";
  struct Case {
    std::string target, content_type, body, row;
  } cases[] = {
      {"/addresses/add/12", "application/x-www-form-urlencoded", fields,
       "Head office|1 Main St|Perth|bill|6000|1|1|12"},
      {"/addresses/add/abc", "application/x-www-form-urlencoded", fields + "&customer_id=12",
       "Head office|1 Main St|Perth|bill|6000|1|1|0"},
      {"/api/v1/addresses", "application/x-www-form-urlencoded", fields + "&customer_id=12",
       "Head office|1 Main St|Perth|bill|6000|1|1|12"},
      {"/addresses/add/12", "application/x-www-form-urlencoded", "state_id=x&country_id=13", "|||||1|13|12"},
      {"/addresses/add/12?state_id=99999999999", "application/x-www-form-urlencoded", "", "|||||1|1|12"},
      // JSON on top of the form (here the query string): keys present replace.
      {"/api/v1/addresses?name=Q&state_id=5", "application/json", R"({"customer_id":7,"city":"Hobart"})",
       "Q||Hobart|||5|1|7"},
      {"/addresses/add/12?name=Q", "application/json", R"({"customer_id":7})", "Q|||||1|1|7"},
  };
  // Each test starts with an empty table, so the ids returned run 1, 2, 3 in case order and the
  // expected reply is built from that count.
  int id = 0;
  for (const auto& c : cases) {
    HttpReply r = Call("POST", c.target, c.body, {{"Content-Type", c.content_type}});
    ASSERT_EQ(r.status, 201) << c.target << ": " << r.body;
    EXPECT_EQ(r.body, "{\"id\":" + std::to_string(++id) + "}\n");
    EXPECT_EQ(Row(id), c.row) << c.target << " " << c.body;
  }
  // A customer_id sent as a JSON string rather than a number refuses the whole request.
  EXPECT_EQ(SendJSON("POST", "/api/v1/addresses", R"({"customer_id":"7"})").status, 400);
  // A lone "%" in a form body is a broken escape, and the server names it in a plain-text 400.
  ExpectTextError(SendForm("POST", "/addresses/add/1", "name=%"), 400, "invalid URL escape \"%\"");
}

// Unlike create, an update writes every column from the request alone: fields left out become
// empty or 0, with no defaults of 1 and no customer kept from the old row.
TEST_F(AddressesTest, UpdateWritesEveryColumn) {
  ASSERT_EQ(SendForm("POST", "/addresses/add/5", "name=A&city=C&state_id=3&country_id=4").status, 201);
  EXPECT_EQ(SendForm("POST", "/addresses/edit/1", "name=B&state_id=x").status, 204);
  EXPECT_EQ(Row(1), "B|||||0|0|0");
  // The query string's name=Q is not merged on this PUT, so the name is cleared; the JSON id 9 is
  // ignored and row 1 is the one rewritten.
  EXPECT_EQ(SendJSON("PUT", "/api/v1/addresses/1?name=Q", R"({"city":"D","customer_id":5,"id":9})").status,
            204);
  EXPECT_EQ(Row(1), "||D|||0|0|5");
  EXPECT_EQ(GetJSON("/addresses/view/1").body,
            R"({"id":1,"name":"","address":"","city":"D","state_id":0,"country_id":0,"customer_id":5,)"
            R"("type":"","postcode":""})"
            "\n");
  // Deleting an id that does not exist (99) still answers 204.
  EXPECT_EQ(Call("DELETE", "/api/v1/addresses/1").status, 204);
  EXPECT_EQ(Call("DELETE", "/api/v1/addresses/99").status, 204);
  ExpectTextError(GetJSON("/api/v1/addresses/1"), 404, "Address not found");
  // Both an all-letter id and one with trailing characters ("1x") are refused with the same text.
  ExpectTextError(SendForm("POST", "/addresses/edit/one", "name=x"), 400, "Invalid address ID");
  ExpectTextError(Call("DELETE", "/api/v1/addresses/1x"), 400, "Invalid address ID");
}

TEST_F(AddressesTest, CustomerAddressesAsSelectOrJSON) {
  // Two addresses for customer 5 and one for customer 6, with texts holding &, ", ' and < so the
  // escaping of each fragment shows.
  db_->Exec(
      "INSERT INTO addresses (name, address, city, state_id, country_id, customer_id, type, postcode) VALUES "
      "('Works', 'Lot 5 <rear>', '', 1, 1, 5, 'ship', ''),"
      "('Ames & \"Sons\"', 'O''Brien St', '', 1, 1, 5, 'bill', ''),"
      "('Other', 'x', '', 1, 1, 6, 'both', '')");
  HttpReply r = Call("GET", "/addresses/customer_addresses/5", "", {{"X-Requested-With", "XMLHttpRequest"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  // Options are ordered by name, not id: Ames (id 2) comes before Works (id 1). Each label is
  // "name - address" with &, ", ', < and > written as entities.
  EXPECT_EQ(r.body,
            "<select name='address_id' class='form-control'>"
            "<option value='2'>Ames &amp; &#34;Sons&#34; - O&#39;Brien St</option>"
            "<option value='1'>Works - Lot 5 &lt;rear&gt;</option>"
            "</select>");
  r = Call("GET", "/api/v1/addresses/customer/7", "", {{"X-Requested-With", "XMLHttpRequest"}});
  // A customer with no addresses still gets the select element, just with no options.
  EXPECT_EQ(r.body, "<select name='address_id' class='form-control'></select>");
  // Any other request gets JSON, by name.
  r = Call("GET", "/api/v1/addresses/customer/5", "", {{"X-Requested-With", "xmlhttprequest"}});
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_LT(r.body.find("\"name\":\"Ames \\u0026 \\\"Sons\\\"\""), r.body.find("\"name\":\"Works\""))
      << r.body;
  // No rows give an empty array, not null.
  EXPECT_EQ(GetJSON("/addresses/customer_addresses/7").body, "[]\n");
  ExpectTextError(GetJSON("/addresses/customer_addresses/x5"), 400, "Invalid customer ID");
}

TEST_F(AddressesTest, AddAnotherEscapesTheIncrementForEachPlace) {
  HttpReply r = GetJSON("/addresses/add_another/3");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  // The fragment begins with a newline before the wrapping div.
  EXPECT_TRUE(r.body.starts_with("\n<div id=\"address-3\" class=\"address-form\">"));
  for (const char* expected :
       {"<h4>Address 3</h4>", "name=\"addresses[3][name]\"", "<textarea name=\"addresses[3][address]\"",
        "name=\"addresses[3][city]\"", "name=\"addresses[3][postcode]\"",
        "<select name=\"addresses[3][type]\"", "<option value=\"both\">Both</option>",
        "<option value=\"bill\">Billing</option>", "<option value=\"ship\">Shipping</option>",
        "<button type=\"button\" class=\"btn btn-danger\" onclick=\"removeAddress('3')\">Remove</button>"}) {
    EXPECT_NE(r.body.find(expected), std::string::npos) << expected;
  }

  // An increment that tries to leave each of its places.
  r = GetJSON("/addresses/add_another/a%22b'c%3Cd%3E%26e%5C%0A");
  // In HTML places only the five markup characters become entities; the backslash and the newline
  // pass through unchanged.
  const std::string html = "a&#34;b&#39;c&lt;d&gt;&amp;e\\\n";
  size_t places = 0;
  // Seven places matches the div id, the heading and the five field names seen with increment 3
  // above; the onclick copy is escaped differently, so it is not counted.
  for (size_t p = r.body.find(html); p != std::string::npos; p = r.body.find(html, p + 1)) ++places;
  EXPECT_EQ(places, 7u) << r.body;
  EXPECT_NE(r.body.find("<h4>Address " + html + "</h4>"), std::string::npos);
  // In the script call: a script string first, then an attribute value.
  EXPECT_NE(r.body.find("onclick=\"removeAddress('a\\&#34;b\\&#39;c\\u003Cd\\u003E\\u0026e\\\\\\n')\""),
            std::string::npos)
      << r.body;

  // Removing a block answers 200 with an empty body and no Content-Type header at all.
  r = GetJSON("/addresses/remove_another/3");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  EXPECT_FALSE(r.HasHeader("Content-Type"));
}

// Both fragments, byte for byte, for texts that try to leave every place
// they land in: the drop-down for one address of each text, and the block
// of fields for each text as the increment.
TEST_F(AddressesTest, FragmentsKeepTheirBytes) {
  const testing::Fields script{{"X-Requested-With", "XMLHttpRequest"}};
  // Each GoldenReplies collects labelled replies and Check compares them, byte for byte, to its
  // file.
  GoldenReplies select("tests/handlers/golden/address_select.txt");
  GoldenReplies block("tests/handlers/golden/address_block.txt");
  select.Add("no addresses", Call("GET", "/addresses/customer_addresses/99", "", script));
  // Customers from 101 up, one for each hostile text, so each drop-down holds exactly that one
  // address.
  int customer = 100;
  for (const auto& [name, text] : HostileTexts()) {
    const std::string id = std::to_string(++customer);
    // SqlHex lets any bytes of the text reach the column without quoting; the address adds a
    // newline to test line breaks as well.
    db_->Exec(
        "INSERT INTO addresses (name, address, city, state_id, country_id, customer_id, type, postcode) "
        "VALUES (" +
        SqlHex(text) + ", " + SqlHex(text + "\nline 2") + ", '', 1, 1, " + id + ", 'bill', '')");
    select.Add(name, Call("GET", "/addresses/customer_addresses/" + id, "", script));
    // A path variable cannot hold a slash, even an encoded one.
    std::string increment = text;
    // Slashes are dropped before percent-encoding, since the route refuses them even when encoded.
    std::erase(increment, '/');
    block.Add(name, GetJSON("/addresses/add_another/" + PercentEncode(increment)));
  }
  select.Check();
  block.Check();
}

}  // namespace
}  // namespace kez

// The line-item operations through the running server: the next item
// number, how each route reads its form, JSON on top of a form, the script
// endpoints' status words, and the table rows for the document page.
#include "handlers/line_items.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "support/golden.h"
#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::Fields;
using testing::HttpReply;
using testing::LiveServerTest;

const Fields kScript{{"X-Requested-With", "XMLHttpRequest"}};
const Fields kPartial{{"HX-Request", "true"}};

TEST(NextItemNumberTest, AddsOneToTheDatabasesValue) {
  struct Case {
    RawValue max;
    std::string next;
  } cases[] = {
      {{"2.00", true}, "3.00"},
      {{"2.50", true}, "3.50"},
      {{"0", true}, "1.00"},
      {{"0.00", true}, "1.00"},
      {{"41", true}, "42.00"},
      {{"1e3", true}, "1001.00"},
      {{"abc", true}, "1.00"},
      {{"3.00x", true}, "1.00"},
      {{"", true}, "1.00"},
      {{"7.00", false}, "1.00"},
      {{"99999999.99", true}, "100000000.99"},
  };
  for (const auto& c : cases) EXPECT_EQ(NextItemNumber(c.max), c.next) << c.max.Bytes;
}

class LineItemsTest : public LiveServerTest {
 protected:
  // The stored columns of one line item, NULL spelled out.
  std::string Row(int id) {
    return db_->Scalar(
        "SELECT CONCAT_WS('|', item_number, `option`, quantity, title, description, document_id, "
        "IFNULL(product_id, 'NULL'), has_text_prices, has_price, IFNULL(unit_price_string, 'NULL'), "
        "IFNULL(gross_price_string, 'NULL'), IFNULL(costing_id, 'NULL'), IFNULL(gross_unit_price, 'NULL'), "
        "IFNULL(net_unit_price, 'NULL'), IFNULL(discount_percent, 'NULL'), IFNULL(discount_amount_unit, "
        "'NULL'), "
        "IFNULL(discount_amount_total, 'NULL'), IFNULL(gross_price, 'NULL'), IFNULL(net_price, 'NULL')) "
        "FROM line_items WHERE id=" +
        std::to_string(id));
  }
  std::string ItemNumber(int id) {
    return db_->Scalar("SELECT item_number FROM line_items WHERE id=" + std::to_string(id));
  }
  // `more_values` are SQL literals for `more_columns`, each list starting with a comma.
  void AddItem(int document_id, const std::string& item_number, const std::string& title = "",
               const std::string& more_columns = "", const std::string& more_values = "") {
    db_->Exec("INSERT INTO line_items (item_number, title, description, document_id" + more_columns +
              ") VALUES (" + item_number + ", '" + title + "', '', " + std::to_string(document_id) +
              more_values + ")");
  }
  // A script endpoint's reply: the word alone, labelled plain text by the server.
  static void ExpectWord(const HttpReply& r, int status, const std::string& word) {
    EXPECT_EQ(r.status, status) << r.body;
    EXPECT_EQ(r.body, word);
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  }
};

TEST_F(LineItemsTest, NewItemsTakeTheNextItemNumber) {
  ExpectWord(SendForm("POST", "/line_items/ajax_add", "document_id=5&item_number=9&title=A"), 200, "SUCCESS");
  ExpectWord(SendForm("POST", "/line_items/ajax_add", "document_id=5&title=B"), 200, "SUCCESS");
  EXPECT_EQ(ItemNumber(1), "1.00");
  EXPECT_EQ(ItemNumber(2), "2.00");
  // The form's item number is not read by the form route either.
  HttpReply r = SendForm("POST", "/line_items/add/5", "item_number=7&title=C");
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "{\"id\":3}\n");
  EXPECT_EQ(ItemNumber(3), "3.00");
  // A JSON item number is taken as given.
  r = SendJSON("POST", "/line_items/add/5", R"({"item_number":"7"})");
  EXPECT_EQ(r.body, "{\"id\":4}\n");
  EXPECT_EQ(ItemNumber(4), "7.00");
  // Item numbers of other documents do not count.
  AddItem(6, "2.50");
  r = SendForm("POST", "/line_items/add/6", "title=D", kPartial);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(r.body, R"(<div class="notification is-success">Line item created successfully</div>)");
  EXPECT_EQ(ItemNumber(6), "3.50");
  ExpectWord(SendForm("POST", "/line_items/ajax_add", "document_id=7"), 200, "SUCCESS");
  EXPECT_EQ(ItemNumber(7), "1.00");
}

TEST_F(LineItemsTest, AddsRacingOnOneDocumentGetDistinctNumbers) {
  db_->Exec(
      "INSERT INTO documents (id, type, created, user_id, pdf_created_at, email_sent_at) "
      "VALUES (5, 'quote', NOW(), 1, NOW(), NOW())");
  AddItem(5, "2.00");
  // The script endpoint and the form route, all at once.
  constexpr int kAdds = 50;
  std::vector<std::thread> threads;
  for (int i = 0; i < kAdds; ++i) {
    threads.emplace_back([this, i] {
      if (i % 5 == 4) {
        EXPECT_EQ(SendForm("POST", "/line_items/add/5", "title=form").status, 201);
      } else {
        ExpectWord(SendForm("POST", "/line_items/ajax_add", "document_id=5&title=script"), 200, "SUCCESS");
      }
    });
  }
  for (auto& t : threads) t.join();
  // Every number from 3 on is given once, with no gaps.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(DISTINCT item_number) FROM line_items WHERE document_id=5"),
            std::to_string(kAdds + 1));
  EXPECT_EQ(db_->Scalar("SELECT MAX(item_number) FROM line_items WHERE document_id=5"),
            std::to_string(kAdds + 2) + ".00");
}

// Renumbering edits racing with adds: every edit and add takes turns on the
// document, and an edit to a number another line holds is refused, so the
// document never has two lines with one number.
TEST_F(LineItemsTest, EditsAndAddsRacingOnOneDocumentNeverShareANumber) {
  db_->Exec(
      "INSERT INTO documents (id, type, created, user_id, pdf_created_at, email_sent_at) "
      "VALUES (5, 'quote', NOW(), 1, NOW(), NOW())");
  constexpr int kItems = 25;
  std::vector<int> ids;
  for (int i = 1; i <= kItems; ++i) {
    AddItem(5, std::to_string(i) + ".00");
    ids.push_back(std::stoi(db_->Scalar("SELECT MAX(id) FROM line_items")));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kItems; ++i) {
    threads.emplace_back(
        [this, i] { SendForm("POST", "/line_items/ajax_add", "document_id=5&title=added"); });
    // Each edit moves an item to a number just past the first ones, where the
    // adds are heading too.
    threads.emplace_back([this, i, &ids] {
      SendForm("POST", "/line_items/ajax_edit",
               "id=" + std::to_string(ids[i]) +
                   "&document_id=5&title=moved&item_number=" + std::to_string(kItems + 1 + i));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE document_id=5"), std::to_string(2 * kItems));
  EXPECT_EQ(db_->Scalar("SELECT COUNT(DISTINCT item_number) FROM line_items WHERE document_id=5"),
            std::to_string(2 * kItems));

  // Taken numbers are refused on both edit routes; the line's own is fine.
  std::string first = std::to_string(ids[0]);
  std::string taken =
      db_->Scalar("SELECT MAX(item_number) FROM line_items WHERE document_id=5 AND id <> " + first);
  ExpectWord(SendForm("POST", "/line_items/ajax_edit",
                      "id=" + first + "&document_id=5&title=x&item_number=" + taken),
             400, "FAILURE");
  ExpectTextError(SendJSON("PUT", "/api/v1/line-items/" + first,
                           R"({"document_id":5,"title":"x","item_number":")" + taken + "\"}"),
                  400, "Item number " + taken + " is taken by another line item of document 5");
  std::string own = ItemNumber(ids[0]);
  ExpectWord(
      SendForm("POST", "/line_items/ajax_edit", "id=" + first + "&document_id=5&title=x&item_number=" + own),
      200, "SUCCESS");
}

TEST_F(LineItemsTest, EachRouteReadsItsFormFields) {
  const std::string prices =
      "&unit_price_string=POA&gross_price_string=&gross_unit_price=12.50&net_unit_price=0";
  struct Case {
    std::string target, body, row;
  } cases[] = {
      // Script forms: "1" and "true" for flags, has_price false only for "0" and "false", every price field.
      {"/line_items/ajax_add",
       "document_id=5&option=true&has_text_prices=1&quantity=2&title=T&description=D&product_id=4"
       "&costing_id=3&discount_percent=5&discount_amount_unit=&discount_amount_total=1.5&gross_price=0"
       "&net_price=3" +
           prices,
       "1.00|1|2|T|D|5|4|1|1|POA|NULL|3|12.50|0.00|5.00|NULL|1.50|0.00|3.00"},
      {"/line_items/ajax_add", "document_id=5&option=True&has_text_prices=yes&has_price=false&product_id=x",
       "2.00|0||||5|NULL|0|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"/line_items/ajax_add", "document_id=5&has_price=0",
       "3.00|0||||5|NULL|0|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"/line_items/ajax_add", "document_id=5&has_price=FALSE",
       "4.00|0||||5|NULL|0|1|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      // Form routes: only "1" is true, has_price always 1, no costing or discounts, the path's document.
      {"/line_items/add/5",
       "option=true&has_text_prices=true&has_price=0&costing_id=3&discount_percent=5&document_id=8" + prices,
       "5.00|0||||5|NULL|0|1|POA|NULL|NULL|12.50|0.00|NULL|NULL|NULL|NULL|NULL"},
      {"/line_items/add/5", "option=1&has_text_prices=1&product_id=007&quantity=a+b",
       "6.00|1|a b|||5|7|1|1|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + "?" + c.body);
    HttpReply r = SendForm("POST", c.target, c.body);
    EXPECT_LT(r.status, 300) << r.body;
    EXPECT_EQ(Row(++id), c.row);
  }

  // Update by form: the item number and document as given, the rest as on the form routes.
  EXPECT_EQ(
      SendForm("POST", "/line_items/edit/1", "item_number=4.5&document_id=x&option=1&has_price=0").status,
      204);
  EXPECT_EQ(Row(1), "4.50|1||||0|NULL|0|1|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
  // Edit by script: as the script's add, with the item number and id from the form.
  ExpectWord(
      SendForm(
          "POST", "/line_items/ajax_edit",
          "id=2&item_number=9&document_id=6&option=true&has_price=false&costing_id=2&discount_percent=1"),
      200, "SUCCESS");
  EXPECT_EQ(Row(2), "9.00|1||||6|NULL|0|0|NULL|NULL|2|NULL|NULL|1.00|NULL|NULL|NULL|NULL");
  // An id that matches nothing is a success all the same.
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "id=99&item_number=1&document_id=6"), 200, "SUCCESS");
}

TEST_F(LineItemsTest, CreateReadsJSONOnTopOfTheForm) {
  HttpReply r = Call(
      "POST", "/line_items/add/5?title=Form+title&quantity=3&option=1",
      R"({"title":"JSON title","description":null,"has_price":null,"product_id":{"Int32":8,"Valid":true},)"
      R"("gross_price":{"String":"10.00","Valid":true}})",
      {{"Content-Type", "application/json"}});
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(Row(1), "1.00|1|3|JSON title||5|8|0|1|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|10.00|NULL");
  // A JSON document id replaces the path's.
  EXPECT_EQ(SendJSON("POST", "/line_items/add/5", R"({"document_id":6})").status, 201);
  EXPECT_EQ(db_->Scalar("SELECT document_id FROM line_items WHERE id=2"), "6");
  // With a charset parameter the body is a form, and this one has no fields.
  r = Call("POST", "/line_items/add/5?title=Q", R"({"title":"ignored"})",
           {{"Content-Type", "application/json; charset=utf-8"}});
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(db_->Scalar("SELECT title FROM line_items WHERE id=3"), "Q");

  r = SendJSON("POST", "/line_items/add/5", R"({"title":7})");
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find("title"), std::string::npos) << r.body;
  ExpectTextError(SendForm("POST", "/line_items/add/5", "title=%"), 400, "invalid URL escape \"%\"");
  ExpectTextError(SendForm("POST", "/line_items/add/five", "title=x"), 400, "Invalid document ID");
  // The API route has no document in its path.
  ExpectTextError(SendJSON("POST", "/api/v1/line-items", R"({"document_id":5})"), 400, "Invalid document ID");

  // An insert the database refuses: the notice for the page, the reason for anyone else.
  const std::string bad = R"({"item_number":"not a number"})";
  r = Call("POST", "/line_items/add/5", bad, {{"Content-Type", "application/json"}, {"HX-Request", "true"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(r.body, R"(<div class="notification is-danger">Error creating line item</div>)");
  // Without the page, a value the column cannot take is the client's fault.
  ExpectTextError(SendJSON("POST", "/line_items/add/5", bad), 400,
                  "item_number: the value is not a valid number");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items"), "3");
}

TEST_F(LineItemsTest, JSONUpdateStartsFromNothing) {
  AddItem(5, "1", "A", ", quantity, has_price, gross_price", ", '2', 1, 5");
  HttpReply r = SendJSON("PUT", "/api/v1/line-items/1?title=Q",
                         R"({"item_number":"4","title":"T","document_id":5,"id":9})");
  EXPECT_EQ(r.status, 204) << r.body;
  EXPECT_EQ(Row(1), "4.00|0||T||5|NULL|0|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items WHERE id=9"), "0");
  EXPECT_EQ(SendJSON("PUT", "/api/v1/line-items/99", R"({"item_number":"1"})").status, 204);
  EXPECT_EQ(SendJSON("PUT", "/api/v1/line-items/1", "").status, 400);
  EXPECT_EQ(SendJSON("PUT", "/api/v1/line-items/1", R"({"item_number":"x"})").status, 500);
  ExpectTextError(SendJSON("PUT", "/api/v1/line-items/1.0", "{}"), 400, "Invalid line item ID");
  ExpectTextError(SendForm("POST", "/line_items/edit/x", ""), 400, "Invalid line item ID");
}

TEST_F(LineItemsTest, GetListAndDelete) {
  AddItem(5, "2");
  AddItem(6, "1");
  HttpReply r = GetJSON("/api/v1/line-items/1");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(r.Header("Access-Control-Allow-Methods"), "GET, POST, PUT, DELETE, OPTIONS");
  EXPECT_EQ(r.Header("Access-Control-Allow-Headers"), "Content-Type");
  EXPECT_TRUE(r.body.starts_with(R"({"id":1,"item_number":"2.00","option":false,)")) << r.body;

  r = GetJSON("/api/v1/line-items/3");
  ExpectTextError(r, 404, "Line item not found");
  EXPECT_FALSE(r.HasHeader("Access-Control-Allow-Origin"));
  ExpectTextError(GetJSON("/api/v1/line-items/x"), 400, "Invalid line item ID");
  EXPECT_EQ(Call("OPTIONS", "/api/v1/line-items/1").status, 405);

  // All documents' items by item number.
  std::regex ids(R"(\{"id":(\d+),)");
  r = GetJSON("/api/v1/line-items");
  EXPECT_EQ(std::regex_replace(r.body, ids, "$1 ", std::regex_constants::format_no_copy), "2 1 ");
  EXPECT_EQ(std::regex_replace(GetJSON("/api/v1/line-items?limit=1&offset=1").body, ids, "$1 ",
                               std::regex_constants::format_no_copy),
            "1 ");
  EXPECT_EQ(GetJSON("/api/v1/line-items?limit=0").body, "[]\n");

  EXPECT_EQ(Call("DELETE", "/api/v1/line-items/2").status, 204);
  EXPECT_EQ(Call("DELETE", "/api/v1/line-items/2").status, 204);
  ExpectTextError(Call("DELETE", "/api/v1/line-items/two"), 400, "Invalid line item ID");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items"), "1");
}

TEST_F(LineItemsTest, ScriptEndpointsAnswerStatusWords) {
  AddItem(5, "1");
  ExpectWord(SendForm("POST", "/line_items/ajax_add", "title=no+document"), 400, "FAILURE");
  ExpectWord(SendForm("POST", "/line_items/ajax_add", "document_id=5x"), 400, "FAILURE");
  ExpectWord(SendForm("POST", "/line_items/ajax_add", "document_id=5&title=%"), 400, "NO-DATA");
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "id=1&document_id=5&title=%zz"), 400, "NO-DATA");
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "id=1"), 400, "FAILURE");
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "id=abc&document_id=5"), 400, "FAILURE");
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "id=1%0A2000/01/01&document_id=5"), 400, "FAILURE");
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "document_id=5&item_number=x"), 400, "FAILURE");
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "id=1&document_id=5&item_number=x"), 500, "FAILURE");
  // Only the bad edit id is logged, one line each, whatever the text holds.
  const std::string log = server_->Log();
  EXPECT_TRUE(
      std::regex_search(log, std::regex(R"(\n\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )"
                                        R"(Error updating line item ID: 0 parsing "abc": invalid syntax\n)")))
      << log;
  EXPECT_NE(log.find("Error updating line item ID: 0 parsing \"1\\n2000/01/01\": invalid syntax\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Error updating line item ID: 0 parsing \"\": invalid syntax\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("\n2000/01/01"), std::string::npos) << log;

  ExpectWord(Call("POST", "/line_items/ajax_delete/x"), 400, "FAILURE");
  ExpectWord(Call("POST", "/line_items/ajax_delete/2"), 404, "FAILURE");
  ExpectWord(Call("POST", "/line_items/ajax_delete/1"), 200, "SUCCESS");
  ExpectWord(Call("POST", "/line_items/ajax_delete/1"), 404, "FAILURE");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM line_items"), "0");
}

TEST_F(LineItemsTest, TableRowsForScriptsAndJSONForOthers) {
  AddItem(5, "2", "Valve <DN50> & \"seal\"", ", quantity, gross_unit_price, gross_price",
          ", '3''', 12.5, 37.5");
  db_->Exec("UPDATE line_items SET description='it''s <b>big</b>' WHERE id=1");
  AddItem(5, "1", "Pump", ", unit_price_string, gross_price_string", ", 'POA', '<i>TBA</i>'");
  AddItem(5, "3", "Spare");
  AddItem(6, "1");

  HttpReply r = Call("GET", "/line_items/get_table/5", "", kScript);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  auto row = [](int id, const std::string& cells) {
    return "\n    <tr id=\"line-item-" + std::to_string(id) + "\">" + cells +
           "<td><button class=\"button is-small is-primary\" onclick=\"editLineItem(" + std::to_string(id) +
           ")\"><span class=\"icon\"><i class=\"fas fa-edit\"></i></span><span>Edit</span></button> "
           "<button class=\"button is-small is-danger\" onclick=\"deleteLineItem(" +
           std::to_string(id) +
           ")\"><span class=\"icon\"><i class=\"fas "
           "fa-trash\"></i></span><span>Delete</span></button></td></tr>";
  };
  EXPECT_EQ(
      r.body,
      row(2, "<td>1.00</td><td>Pump</td><td></td><td></td><td>POA</td><td>&lt;i&gt;TBA&lt;/i&gt;</td>") +
          row(1,
              "<td>2.00</td><td>Valve &lt;DN50&gt; &amp; &#34;seal&#34;</td>"
              "<td>it&#39;s &lt;b&gt;big&lt;/b&gt;</td><td>3&#39;</td><td>$12.50</td><td>$37.50</td>") +
          row(3, "<td>3.00</td><td>Spare</td><td></td><td></td><td>-</td><td>-</td>"));
  EXPECT_EQ(Call("GET", "/api/v1/line-items/document/5/table", "", kScript).body, r.body);

  r = Call("GET", "/line_items/get_table/7", "", kScript);
  EXPECT_EQ(r.body, R"(<tr id="no-line-items"><td colspan="7" class="has-text-centered has-text-grey">)"
                    R"(No line items yet</td></tr>)");

  // Without the exact header: JSON rows with the product's title and model number.
  db_->Exec(
      "INSERT INTO products (id, principle_id, product_category_id, title, description, model_number, stock, "
      "item_code, item_description) VALUES (4, 1, 1, 'Pump P1', '', 'P-1', 1, '', '')");
  db_->Exec("UPDATE line_items SET product_id=4 WHERE id=2");
  r = Call("GET", "/line_items/get_table/5", "", {{"X-Requested-With", "xmlhttprequest"}});
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_TRUE(r.body.starts_with(R"([{"id":2,"item_number":"1.00",)")) << r.body;
  EXPECT_NE(
      r.body.find(
          R"("product_title":{"String":"Pump P1","Valid":true},"model_number":{"String":"P-1","Valid":true}})"),
      std::string::npos)
      << r.body;
  EXPECT_EQ(GetJSON("/api/v1/line-items/document/7/table").body, "[]\n");
  ExpectTextError(GetJSON("/line_items/get_table/x"), 400, "Invalid document ID");
  ExpectTextError(GetJSON("/api/v1/line-items/document/-/table"), 400, "Invalid document ID");
}

TEST_F(LineItemsTest, DatabaseFailures) {
  db_->Exec("DROP TABLE line_items");
  ExpectWord(SendForm("POST", "/line_items/ajax_add", "document_id=5"), 500, "FAILURE");
  ExpectWord(SendForm("POST", "/line_items/ajax_edit", "id=1&document_id=5"), 500, "FAILURE");
  // A failed read is answered like a missing line item.
  ExpectWord(Call("POST", "/line_items/ajax_delete/1"), 404, "FAILURE");
  for (HttpReply r : {SendForm("POST", "/line_items/add/5", "title=x"), GetJSON("/line_items/get_table/5"),
                      GetJSON("/api/v1/line-items"), GetJSON("/api/v1/line-items/1"),
                      Call("DELETE", "/api/v1/line-items/1")}) {
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.body.find("line_items"), std::string::npos) << r.body;
  }
}

// The rows, byte for byte: one document per hostile text, with that text in
// every column the rows show, beside an item with amounts and one with no
// price at all.
TEST_F(LineItemsTest, TableRowsKeepTheirBytes) {
  testing::GoldenReplies rows("tests/handlers/golden/line_item_rows.txt");
  rows.Add("no items", Call("GET", "/line_items/get_table/99", "", kScript));
  int document = 100;
  for (const auto& [name, text] : testing::HostileTexts()) {
    const std::string id = std::to_string(++document);
    const std::string hex = testing::SqlHex(text);
    db_->Exec(
        "INSERT INTO line_items (item_number, quantity, title, description, document_id, "
        "unit_price_string, gross_price_string) VALUES (1, " +
        testing::SqlHex(text.substr(0, 64)) + ", " + hex + ", " + hex + ", " + id + ", " + hex + ", " + hex +
        ")");
    AddItem(document, "2.5", "Amounts", ", quantity, gross_unit_price, gross_price, unit_price_string",
            ", '10', 1234.5, 12345, 'ignored'");
    AddItem(document, "10", "No price");
    rows.Add(name, Call("GET", "/line_items/get_table/" + id, "", kScript));
  }
  rows.Check();
}

}  // namespace
}  // namespace kez

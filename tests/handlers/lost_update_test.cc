// Saves that started from a version someone else has since replaced: the
// pages send the version they showed (`version`), API clients the ETag of
// their GET (If-Match). A stale one is refused (409 with their version for
// a page, 412 for If-Match) and stores nothing; a fresh one saves; none at
// all saves as it always did. Saves racing from one version: one wins.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::Fields;
using testing::HttpReply;

// One record kind: where it is read and saved, a body that stores `%s` in
// one text column, and that column.
struct Kind {
  std::string name, api, page_method, page, body, table, column;
};

const Kind kKinds[] = {
    {"customer", "/api/v1/customers/1", "PUT", "/customers/1",
     R"({"name":"%s","customer_category_id":1,"country_id":1})", "customers", "name"},
    {"product", "/api/v1/products/1", "PUT", "/products/1",
     R"({"title":"%s","principle_id":1,"product_category_id":1})", "products", "title"},
    {"purchase order", "/api/v1/purchase-orders/1", "PUT", "/purchase-orders/1",
     R"({"title":"%s","principle_id":1,"document_id":0})", "purchase_orders", "title"},
    {"document", "/api/v1/documents/1", "PUT", "/api/v1/documents/1",
     R"({"type":"quote","user_id":1,"kez_reference":"%s","pdf_created_at":"2026-01-01 00:00:00",)"
     R"("email_sent_at":"2026-01-01 00:00:00"})",
     "documents", "kez_reference"},
    {"line item", "/api/v1/line-items/1", "PUT", "/api/v1/line-items/1",
     R"({"title":"%s","document_id":1,"item_number":"1.00","quantity":"1"})", "line_items", "title"},
    {"address", "/api/v1/addresses/1", "POST", "/addresses/edit/1",
     "name=%s&address=1+Main+St&city=Renmark&state_id=1&country_id=1&customer_id=1&type=both&postcode=5341",
     "addresses", "name"},
};

std::string Fill(std::string text, const std::string& value) {
  return text.replace(text.find("%s"), 2, value);
}

bool IsForm(const Kind& k) { return k.body.front() != '{'; }

// The page's token rides in the body: a form field, or a key of the JSON.
std::string WithVersion(const Kind& k, const std::string& body, const std::string& version) {
  if (IsForm(k)) return body + "&version=" + version;
  return "{\"version\":\"" + version + "\"," + body.substr(1);
}

std::string Unquoted(std::string etag) {
  if (etag.size() >= 2 && etag.front() == '"') etag = etag.substr(1, etag.size() - 2);
  return etag;
}

class LostUpdateTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    LiveServerTest::SetUp();
    db_->Exec(testing::TestDatabase::ReadProjectFile("db/reference.sql"));
    db_->Exec(testing::TestDatabase::ReadProjectFile("db/demo.sql"));
  }

  std::string Stored(const Kind& k) {
    return db_->Scalar("SELECT " + k.column + " FROM " + k.table + " WHERE id = 1");
  }

  HttpReply Save(const Kind& k, bool page, const std::string& value, const std::string& version) {
    std::string body = Fill(k.body, value);
    Fields headers{{"Content-Type", IsForm(k) ? "application/x-www-form-urlencoded" : "application/json"}};
    if (!page) {
      if (!version.empty()) headers.emplace_back("If-Match", "\"" + version + "\"");
      return Call("PUT", k.api, body, headers);
    }
    if (!version.empty()) body = WithVersion(k, body, version);
    return Call(k.page_method, k.page, body, headers);
  }
};

TEST_F(LostUpdateTest, StaleSavesAreRefusedFreshAndUntokenedOnesSave) {
  enum class Token { kStale, kFresh, kAbsent };
  for (const Kind& k : kKinds) {
    for (bool page : {false, true}) {
      // The address's JSON update is its API; its page posts a form.
      if (IsForm(k) && !page) continue;
      for (Token token : {Token::kStale, Token::kFresh, Token::kAbsent}) {
        const std::string mine =
            "mine " + std::to_string(static_cast<int>(token)) + (page ? " page" : " api");
        SCOPED_TRACE(k.name + (page ? " from its page" : " through If-Match") + ", token " +
                     std::to_string(static_cast<int>(token)));
        HttpReply shown = GetJSON(k.api);
        ASSERT_EQ(shown.status, 200);
        std::string version = Unquoted(shown.Header("ETag"));
        ASSERT_EQ(version.size(), 16u) << shown.Header("ETag");
        if (token == Token::kStale) {
          db_->Exec("UPDATE " + k.table + " SET " + k.column + " = 'theirs' WHERE id = 1");
        }
        HttpReply r = Save(k, page, mine, token == Token::kAbsent ? "" : version);
        if (token != Token::kStale) {
          EXPECT_EQ(r.status / 100, 2) << r.body;
          EXPECT_EQ(Stored(k), mine);
          if (token == Token::kFresh) {
            EXPECT_EQ(Unquoted(r.Header("ETag")), Unquoted(GetJSON(k.api).Header("ETag")));
            EXPECT_NE(Unquoted(r.Header("ETag")), version);
          } else {
            EXPECT_FALSE(r.HasHeader("ETag"));
          }
          continue;
        }
        EXPECT_EQ(Stored(k), "theirs");
        EXPECT_EQ(Unquoted(r.Header("ETag")), Unquoted(GetJSON(k.api).Header("ETag")));
        if (page) {
          EXPECT_EQ(r.status, 409);
          EXPECT_NE(r.body.find("\"message\":\"Someone else changed this " + k.name +
                                " after you opened it. Their version is below; yours is kept in the form.\""),
                    std::string::npos)
              << r.body;
          EXPECT_NE(r.body.find("\"" + k.column + "\":\"theirs\""), std::string::npos) << r.body;
        } else {
          EXPECT_EQ(r.status, 412) << r.body;
          EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
        }
      }
    }
  }
}

// The sale pages' forms (a document's details, one of its lines) post their
// fields with the version they showed; a stale one comes back as the form
// (409) with the user's input, their values beside it and their version.
TEST_F(LostUpdateTest, TheSalePagesFormsAreCheckedToo) {
  struct Form {
    std::string name, shown_at, save_to, fields, change_theirs, stored, mine_in_reply;
  } forms[] = {
      {"details", "/sales/document/2/panel", "/sales/document/2/header", "contact=%s",
       "UPDATE document_sales SET contact = 'theirs' WHERE document_id = 2",
       "SELECT contact FROM document_sales WHERE document_id = 2", "id=\"sh-contact\""},
      {"line", "/sales/document/2/lines/4/edit", "/sales/document/2/lines/4",
       "title=%s&quantity=2&unit_price=10", "UPDATE line_items SET title = 'theirs' WHERE id = 4",
       "SELECT title FROM line_items WHERE id = 4", "id=\"sl-title\""},
  };
  enum class Token { kStale, kFresh, kAbsent };
  const Fields htmx{{"HX-Request", "true"}};
  for (const Form& f : forms) {
    // Fresh first: the first save of a document's details gives it the row
    // that the stale case changes behind the form's back.
    for (Token token : {Token::kFresh, Token::kStale, Token::kAbsent}) {
      SCOPED_TRACE(f.name + ", token " + std::to_string(static_cast<int>(token)));
      HttpReply shown = Call("GET", f.shown_at, "", htmx);
      ASSERT_EQ(shown.status, 200);
      const std::string marker = "name=\"version\" value=\"";
      size_t at = shown.body.find(marker);
      ASSERT_NE(at, std::string::npos) << shown.body;
      std::string version = shown.body.substr(at + marker.size(), 16);
      if (token == Token::kStale) db_->Exec(f.change_theirs);
      std::string mine = "mine" + std::to_string(static_cast<int>(token));
      std::string body = Fill(f.fields, mine);
      if (token != Token::kAbsent) body += "&version=" + version;
      HttpReply r = SendForm("POST", f.save_to, body, htmx);
      if (token != Token::kStale) {
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(db_->Scalar(f.stored), mine);
        continue;
      }
      EXPECT_EQ(r.status, 409);
      EXPECT_EQ(db_->Scalar(f.stored), "theirs");
      EXPECT_NE(r.body.find("Someone else changed this"), std::string::npos) << r.body;
      EXPECT_NE(r.body.find("<td>theirs</td><td>" + mine + "</td>"), std::string::npos) << r.body;
      EXPECT_NE(r.body.find(f.mine_in_reply), std::string::npos);
      EXPECT_NE(r.body.find("value=\"" + mine + "\""), std::string::npos) << "the user's input is kept";
      EXPECT_EQ(r.body.find(marker + version), std::string::npos) << "the form carries their version now";
    }
  }
}

TEST_F(LostUpdateTest, IfMatchStarNeedsTheRecordAndDeleteHonoursIfMatch) {
  const Kind& customer = kKinds[0];
  Fields json{{"Content-Type", "application/json"}};
  Fields star = json;
  star.emplace_back("If-Match", "*");
  EXPECT_EQ(Call("PUT", customer.api, Fill(customer.body, "any"), star).status, 204);
  EXPECT_EQ(Call("PUT", "/api/v1/customers/999", Fill(customer.body, "any"), star).status, 412);
  // A list matches when one of its tags does; a weak tag never does.
  std::string etag = GetJSON(customer.api).Header("ETag");
  Fields weak = json;
  weak.emplace_back("If-Match", "W/" + etag);
  EXPECT_EQ(Call("PUT", customer.api, Fill(customer.body, "weak"), weak).status, 412);
  Fields list = json;
  list.emplace_back("If-Match", "\"0000000000000000\", " + etag);
  EXPECT_EQ(Call("PUT", customer.api, Fill(customer.body, "listed"), list).status, 204);

  std::string before = GetJSON("/api/v1/customers/2").Header("ETag");
  db_->Exec("UPDATE customers SET notes = 'changed meanwhile' WHERE id = 2");
  EXPECT_EQ(Call("DELETE", "/api/v1/customers/2", "", {{"If-Match", before}}).status, 412);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM customers WHERE id = 2"), "1");
  std::string now = GetJSON("/api/v1/customers/2").Header("ETag");
  EXPECT_EQ(Call("DELETE", "/api/v1/customers/2", "", {{"If-Match", now}}).status, 204);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM customers WHERE id = 2"), "0");
}

TEST_F(LostUpdateTest, OfSavesRacingFromOneVersionExactlyOnePasses) {
  constexpr int kSaves = 12;
  for (bool page : {false, true}) {
    SCOPED_TRACE(page ? "from the page" : "through If-Match");
    const Kind& customer = kKinds[0];
    std::string version = Unquoted(GetJSON(customer.api).Header("ETag"));
    std::atomic<int> saved{0}, refused{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kSaves; ++i) {
      threads.emplace_back([&, i] {
        // Each writes a value of its own (in both rounds), so every save
        // changes the row.
        HttpReply r =
            Save(customer, page, (page ? "page racer " : "api racer ") + std::to_string(i), version);
        if (r.status / 100 == 2) {
          ++saved;
        } else if (r.status == (page ? 409 : 412)) {
          ++refused;
        } else {
          ++other;
          ADD_FAILURE() << r.status << " " << r.body;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(saved.load(), 1);
    EXPECT_EQ(refused.load(), kSaves - 1);
    EXPECT_EQ(other.load(), 0);
  }
}

}  // namespace
}  // namespace kez

// The document operations through the running server: the checks of a new
// document in their order, what create and update store, paging that mends
// bad limits, failures answered with fixed texts and logged with the
// database's reason, and the recent-activity table.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "support/golden.h"
#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::HttpReply;
using testing::LiveServerTest;

// Everything a create needs; tests add or replace members after the brace.
const std::string kValidBody =
    R"({"type":"quote","user_id":3,"kez_reference":"Q-100","pdf_created_at":"2024-03-07 14:05:09",)"
    R"("email_sent_at":"2024-03-08 09:00:00")";

// Fixture over the running server; its helpers seed rows straight into the database and read them
// back, so each test sees what the handlers stored rather than what they replied.
class DocumentsTest : public LiveServerTest {
 protected:
  // A document made directly in the database.
  void AddDocument(const std::string& type, std::string reference, const std::string& created,
                   int user_id = 1, int revision = 0) {
    // Doubles each single quote so the reference can sit inside a SQL string literal, e.g. O'1
    // becomes O''1; the search resumes at q + 2 because the insert moves the original quote to q +
    // 1.
    for (size_t q = reference.find('\''); q != std::string::npos; q = reference.find('\'', q + 2)) {
      reference.insert(q, 1, '\'');
    }
    // Only the reference is quoted; type and created go in as they are, and the two date columns
    // are always filled with 2024-01-01.
    db_->Exec(
        "INSERT INTO documents (type, created, user_id, kez_reference, revision, pdf_created_at, "
        "email_sent_at) VALUES ('" +
        type + "', '" + created + "', " + std::to_string(user_id) + ", '" + reference + "', " +
        std::to_string(revision) + ", '2024-01-01', '2024-01-01')");
  }
  // Reads one SQL expression for one document through Scalar, which answers a single value as
  // text.
  std::string Column(int id, const std::string& expression) {
    return db_->Scalar("SELECT " + expression + " FROM documents WHERE id=" + std::to_string(id));
  }
  // The ids of a JSON list of documents, in order.
  static std::vector<int> Ids(const std::string& json) {
    std::vector<int> ids;
    // Anchored on "id" directly followed by "type", so only the leading id of each document object
    // is taken and nested or other id members are skipped.
    std::regex re(R"(\{"id":(\d+),"type")");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), re); it != std::sregex_iterator(); ++it) {
      ids.push_back(std::stoi((*it)[1]));
    }
    return ids;
  }
  // True when the server logged `message` on a line of its own, after the date and time.
  bool Logged(const std::string& message) {
    // The message is put into the pattern unescaped, so callers may pass regex parts such as .+
    // for the database's reason; the line must begin with a yyyy/mm/dd hh:mm:ss stamp and end with
    // a newline.
    std::regex line("(^|\n)\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d " + message + "\n");
    return std::regex_search(server_->Log(), line);
  }
};

// Each case fails at its first broken check, so the table fixes the order: bad JSON or wrong
// member types, type, user id (0 counts as missing), reference, pdf_created_at, then
// email_sent_at; a repeated member in the body overrides the earlier one in kValidBody.
TEST_F(DocumentsTest, CreateChecksTheBodyInOrder) {
  struct Case {
    std::string body, message;
  } cases[] = {
      {"", "Invalid JSON"},
      {"{", "Invalid JSON"},
      {R"({"user_id":"3"})", "Invalid JSON"},
      {R"({"revision":1.5})", "Invalid JSON"},
      {"{}", "Type is required"},
      {R"({"type":"quote"})", "User ID is required"},
      {R"({"type":"quote","user_id":0,"kez_reference":"Q"})", "User ID is required"},
      {R"({"type":"quote","user_id":3})", "KEZ Reference is required"},
      {kValidBody + R"(,"pdf_created_at":"2024-03-07T14:05:09"})", "Invalid pdf_created_at format"},
      {kValidBody + R"(,"pdf_created_at":""})", "Invalid pdf_created_at format"},
      {R"({"type":"quote","user_id":3,"kez_reference":"Q","email_sent_at":"x"})",
       "Invalid pdf_created_at format"},
      {kValidBody + R"(,"pdf_created_at":"2024-02-30 10:00:00"})", "Invalid pdf_created_at format"},
      {kValidBody + R"(,"pdf_created_at":"2024-03-07 24:00:00"})", "Invalid pdf_created_at format"},
      {kValidBody + R"(,"pdf_created_at":"2024-3-07 14:05:09"})", "Invalid pdf_created_at format"},
      {kValidBody + R"(,"pdf_created_at":"2024-03-07 14:05:09."})", "Invalid pdf_created_at format"},
      {kValidBody + R"(,"pdf_created_at":"2024-03-07 14:05:09Z"})", "Invalid pdf_created_at format"},
      {kValidBody + R"(,"email_sent_at":"2024-03-08"})", "Invalid email_sent_at format"},
      {R"({"type":"quote","user_id":3,"kez_reference":"Q","pdf_created_at":"2024-03-07 14:05:09"})",
       "Invalid email_sent_at format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // SCOPED_TRACE tags any failure with the body that caused it.
    ExpectTextError(SendJSON("POST", "/api/v1/documents", c.body), 400, c.message);
  }
  // None of the refused requests may leave a row behind.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM documents"), "0");
}

// The repeated pdf_created_at carries a half second, which must survive as .500000 in the column
// and as .5Z when read back.
TEST_F(DocumentsTest, CreateStoresTheRequest) {
  HttpReply r =
      SendJSON("POST", "/api/v1/documents",
               kValidBody + R"(,"pdf_created_at":"2024-03-07 14:05:09.5","ship_to":"","bill_to":"Acme",)"
                            R"("doc_page_count":2,"pdf_filename":"q.pdf","pdf_created_by_user_id":4,)"
                            R"("email_sent_by_user_id":5})");
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  // The table starts empty, so the first create answers id 1.
  EXPECT_EQ(r.body, "{\"id\":1,\"message\":\"Document created successfully\"}\n");
  // No revision is 0, a missing text NULL, an empty one stays empty; the
  // fraction of a second is kept.
  EXPECT_EQ(
      Column(1,
             "CONCAT_WS('|', type, user_id, doc_page_count, kez_reference, pdf_filename, pdf_created_at, "
             "pdf_created_by_user_id, IFNULL(shipping_details, 'NULL'), revision, bill_to, "
             "IFNULL(ship_to, 'NULL'), email_sent_at, email_sent_by_user_id)"),
      "quote|3|2|Q-100|q.pdf|2024-03-07 14:05:09.500000|4|NULL|0|Acme||2024-03-08 09:00:00.000000|5");
  // created is set by the server, not the body; it must lie within a minute of the database's UTC
  // clock.
  EXPECT_EQ(Column(1, "TIMESTAMPDIFF(MINUTE, created, UTC_TIMESTAMP()) BETWEEN -1 AND 1"), "1");

  // The path without the /api/v1 prefix reaches the same create; the later type member replaces
  // quote with invoice.
  r = SendJSON("POST", "/documents",
               kValidBody + R"(,"type":"invoice","revision":2,"shipping_details":"By sea"})");
  EXPECT_EQ(r.body, "{\"id\":2,\"message\":\"Document created successfully\"}\n");
  EXPECT_EQ(Column(2, "CONCAT_WS('|', type, revision, shipping_details)"), "invoice|2|By sea");

  r = GetJSON("/api/v1/documents/1");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_NE(r.body.find(R"("pdf_created_at":"2024-03-07T14:05:09.5Z")"), std::string::npos) << r.body;
  // Nullable texts come back as String/Valid pairs: the absent shipping_details is invalid, while
  // the empty ship_to is valid with an empty string.
  EXPECT_NE(r.body.find(R"("shipping_details":{"String":"","Valid":false},"revision":0,)"
                        R"("bill_to":{"String":"Acme","Valid":true},"ship_to":{"String":"","Valid":true})"),
            std::string::npos)
      << r.body;
  // +1 and 001 name document 1; other spellings are no id.
  EXPECT_EQ(GetJSON("/api/v1/documents/+001").body, r.body);
  // Letters, a decimal point, hex, and a number too large to parse are all refused before any
  // lookup.
  for (const char* id : {"abc", "1.0", "0x1", "99999999999"}) {
    ExpectTextError(GetJSON(std::string("/api/v1/documents/") + id), 400, "Invalid document ID");
  }
  ExpectTextError(GetJSON("/api/v1/documents/99"), 404, "Document not found");
  // A missing id also writes the database's reason to the log.
  EXPECT_TRUE(Logged("Error fetching document 99: .+")) << server_->Log();
}

// Document i gets id i and a created second of i, so newest first is id descending; kinds[i % 3]
// makes 1, 4, …, 25 the nine invoices.
TEST_F(DocumentsTest, ListMendsBadPagingAndFiltersByKind) {
  const char* kinds[] = {"quote", "invoice", "purchaseOrder"};
  for (int i = 1; i <= 25; ++i) {
    AddDocument(kinds[i % 3], "R" + std::to_string(i),
                "2024-03-01 10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  std::vector<int> newest20;
  // The default page is the 20 newest: ids 25 down to 6.
  for (int id = 25; id > 5; --id) newest20.push_back(id);
  // An empty, zero, negative or non-numeric limit falls back to 20, and a bad offset to 0, so
  // every query here gives the default page.
  for (const char* query :
       {"", "?limit=", "?limit=0", "?limit=-5", "?limit=abc", "?offset=-1", "?offset=x"}) {
    EXPECT_EQ(Ids(GetJSON(std::string("/api/v1/documents") + query).body), newest20) << query;
  }
  // Offset 3 skips 25, 24 and 23, and limit 2 keeps the next two.
  EXPECT_EQ(Ids(GetJSON("/api/v1/documents?limit=2&offset=3").body), (std::vector<int>{22, 21}));
  // Invoices newest first are 25, 22, 19, …, 4, 1; limit 3 keeps the first three.
  EXPECT_EQ(Ids(GetJSON("/api/v1/documents?type=invoice&limit=3").body), (std::vector<int>{25, 22, 19}));
  // Skipping seven of the nine invoices leaves 4 and 1.
  EXPECT_EQ(Ids(GetJSON("/api/v1/documents?type=invoice&offset=7").body), (std::vector<int>{4, 1}));
  // A kind with no rows is an empty array with status 200, not null or an error.
  HttpReply r = GetJSON("/api/v1/documents?type=packingList");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "[]\n");
  EXPECT_EQ(GetJSON("/api/v1/documents?type=nonsense").body, "[]\n");
}

// The seeded row has revision 4 and filled shipping and billing texts, so the update's overwrite
// of them is visible.
TEST_F(DocumentsTest, UpdateOverwritesEveryColumnButCreated) {
  AddDocument("quote", "Q-1", "2024-03-01 10:00:00", 1, 4);
  db_->Exec("UPDATE documents SET shipping_details='Road', bill_to='B' WHERE id=1");
  const std::string ok = "{\"message\":\"Document updated successfully\"}\n";

  // The id member in the body is ignored; the path id chooses the row, as the count of id 7 below
  // confirms.
  HttpReply r = SendJSON("PUT", "/api/v1/documents/1",
                         R"({"type":"orderAck","pdf_created_at":"2024-05-01 08:00:00",)"
                         R"("email_sent_at":"2024-05-02 08:00:00","id":7})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.body, ok);
  // No check of required members on update: what the body leaves out is zero or NULL.
  EXPECT_EQ(Column(1,
                   "CONCAT_WS('|', type, created, user_id, kez_reference, revision, "
                   "IFNULL(shipping_details, 'NULL'), IFNULL(bill_to, 'NULL'), pdf_created_at)"),
            "orderAck|2024-03-01 10:00:00.000000|0||0|NULL|NULL|2024-05-01 08:00:00.000000");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM documents WHERE id=7"), "0");

  // A document that does not exist is "updated" all the same.
  EXPECT_EQ(SendJSON("PUT", "/documents/99", kValidBody + "}").body, ok);

  // An empty kind is refused by the database.
  const std::string no_type =
      R"({"pdf_created_at":"2024-05-01 08:00:00","email_sent_at":"2024-05-02 08:00:00"})";
  // The row must stay as it was, and the log must carry the database's reason behind the fixed
  // reply.
  ExpectTextError(SendJSON("PUT", "/api/v1/documents/1", no_type), 500, "Failed to update document");
  EXPECT_TRUE(Logged("Error updating document 1: .+")) << server_->Log();
  EXPECT_EQ(Column(1, "type"), "orderAck");

  // The id is checked before the body is parsed, so an unparsable body still yields the id
  // message.
  ExpectTextError(SendJSON("PUT", "/api/v1/documents/x", "{"), 400, "Invalid document ID");
  // A JSON array is not a document body.
  ExpectTextError(SendJSON("PUT", "/api/v1/documents/1", "[1]"), 400, "Invalid JSON");
  // Update keeps create's date checks and their order: pdf_created_at before email_sent_at.
  ExpectTextError(
      SendJSON("PUT", "/api/v1/documents/1", R"({"type":"quote","email_sent_at":"2024-05-02 08:00:00"})"),
      400, "Invalid pdf_created_at format");
  ExpectTextError(SendJSON("PUT", "/api/v1/documents/1", R"({"pdf_created_at":"2024-05-01 08:00:00"})"), 400,
                  "Invalid email_sent_at format");
}

// The reply is fixed even for a non-numeric id and an unparsable body, so these routes read
// neither.
TEST_F(DocumentsTest, ReservedOperationsAnswer501WhateverTheRequest) {
  struct Case {
    std::string method, target, message;
  } cases[] = {
      {"PUT", "/api/v1/documents/1/archive", "Archive functionality not yet implemented"},
      {"PUT", "/documents/not-a-number/archive", "Archive functionality not yet implemented"},
      {"PUT", "/api/v1/documents/abc/unarchive", "Unarchive functionality not yet implemented"},
      {"PUT", "/documents/1/unarchive", "Unarchive functionality not yet implemented"},
      {"GET", "/api/v1/documents/search?q=Q-1", "Search functionality not yet implemented"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Every call sends "{" as its body, which would fail any parse.
    ExpectTextError(Call(c.method, c.target, "{"), 501, c.message);
  }
  // Documents are never deleted.
  EXPECT_EQ(Call("DELETE", "/api/v1/documents/1").status, 405);
}

// Dropping the table after seeding makes every later query fail, so each handler's failure path is
// reached.
TEST_F(DocumentsTest, FailuresAreAnsweredWithFixedTextsAndLogged) {
  AddDocument("quote", "Q-1", "2024-03-01 10:00:00");
  db_->Exec("DROP TABLE documents");
  ExpectTextError(GetJSON("/api/v1/documents"), 500, "Failed to fetch documents");
  ExpectTextError(GetJSON("/api/v1/documents?type=quote"), 500, "Failed to fetch documents");
  // A read that fails is answered like a missing document.
  ExpectTextError(GetJSON("/api/v1/documents/1"), 404, "Document not found");
  ExpectTextError(SendJSON("POST", "/api/v1/documents", kValidBody + "}"), 500, "Failed to create document");
  ExpectTextError(GetJSON("/api/recent-activity"), 500, "Failed to fetch recent activity");
  // Each log line must carry a reason naming the documents table, which the database puts in its
  // error.
  for (const char* line :
       {"Error fetching documents: .*documents.*", "Error fetching document 1: .*documents.*",
        "Error creating document: .*documents.*", "Error fetching recent activity: .*documents.*"}) {
    EXPECT_TRUE(Logged(line)) << line << "\n" << server_->Log();
  }
}

TEST_F(DocumentsTest, ACreateWhoseClientLeavesStillHappens) {
  // Hold a lock so the insert waits, then drop the client.
  MYSQL* locker = mysql_init(nullptr);
  // A separate session with the same credentials; a table lock lasts only as long as the session
  // holding it.
  ASSERT_TRUE(mysql_real_connect(locker, db_->server().host.c_str(), db_->server().user.c_str(),
                                 db_->server().password.c_str(), db_->name().c_str(),
                                 std::stoi(db_->server().port), nullptr, 0));
  // The write lock makes the server's insert wait.
  ASSERT_EQ(mysql_query(locker, "LOCK TABLES documents WRITE"), 0);
  const std::string body = kValidBody + "}";
  {
    testing::HttpClient c(server_->port());
    // The request is written raw and its reply never read; leaving the block destroys the client
    // after a 300 ms pause that gives the server time to reach the insert.
    ASSERT_TRUE(c.WriteRaw("POST /api/v1/documents HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Long after a cancelled statement would have been killed, the insert still waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // Counts a waiting statement whose text contains CreateDocument; this query's own text matches
  // too, so its connection is excluded.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                        "'%CreateDocument%' AND ID <> CONNECTION_ID()"),
            "1");
  // Releasing the lock lets the waiting insert finish.
  mysql_query(locker, "UNLOCK TABLES");
  mysql_close(locker);
  std::string count;
  // Polls every 20 ms, for about two seconds at most, until the row appears.
  for (int i = 0; i < 100 && count != "1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    count = db_->Scalar("SELECT COUNT(*) FROM documents");
  }
  EXPECT_EQ(count, "1");
}

// Recent activity answers HTML, not JSON, even when there is nothing to show.
TEST_F(DocumentsTest, RecentActivityWithoutDocuments) {
  HttpReply r = GetJSON("/api/recent-activity");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(r.body, R"(<div class="has-text-centered has-text-grey"><p>No recent activity</p></div>)");
}

// The second user name holds angle brackets, to check that names are escaped.
TEST_F(DocumentsTest, RecentActivityTable) {
  db_->Exec(
      "INSERT INTO users (id, username, first_name, last_name) VALUES (1, 'alice', 'A', 'L'), "
      "(2, 'b<o>b', 'B', 'O')");
  // With revision 3, the reference cell gets a Rev tag.
  AddDocument("quote", "Q-7", "2024-03-07 14:05:09", 1, 3);
  HttpReply r = GetJSON("/api/recent-activity");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  // Dates use a 12-hour clock with no leading zero on the hour; Quote gets the is-info badge.
  EXPECT_EQ(
      r.body,
      "<table class=\"table is-fullwidth is-hoverable\">\n"
      "  <thead>\n"
      "    <tr><th>Document</th><th>Reference</th><th>Created By</th><th>Date</th><th>Actions</th></tr>\n"
      "  </thead>\n"
      "  <tbody>\n"
      "    <tr>\n"
      "      <td><span class=\"tag is-info\">Quote Q-7</span></td>\n"
      "      <td>Q-7 <span class=\"tag is-light\">Rev 3</span></td>\n"
      "      <td>alice</td>\n"
      "      <td><small>Mar 7, 2024 2:05 PM</small></td>\n"
      "      <td><a href=\"/documents/1\" class=\"button is-small is-outlined\"><span class=\"icon "
      "is-small\">"
      "<i class=\"fas fa-eye\"></i></span><span>View</span></a></td>\n"
      "    </tr>\n"
      "  </tbody>\n"
      "</table>\n"
      "<div class=\"has-text-centered mt-4\"><a href=\"/documents\" class=\"button is-link is-outlined\">"
      "<span>View All Documents</span><span class=\"icon is-small\"><i class=\"fas fa-arrow-right\"></i>"
      "</span></a></div>");

  // Twelve documents: the ten newest, newest first; every kind with its badge.
  struct Row {
    // Kind, reference, created time and author of one seeded document.
    std::string type, reference, created;
    // A user of 9 has no users row, so the cell reads Unknown; revisions 0 and -1 must show no Rev
    // tag.
    int user, revision;
    std::string cells;  // the first four cells as they must appear
  } rows[] = {
      {"invoice", "<b>I-1</b>", "2024-03-08 00:30:00", 2, 0,
       "<td><span class=\"tag is-success\">Invoice &lt;b&gt;I-1&lt;/b&gt;</span></td>\n"
       "      <td>&lt;b&gt;I-1&lt;/b&gt;</td>\n      <td>b&lt;o&gt;b</td>\n"
       "      <td><small>Mar 8, 2024 12:30 AM</small></td>"},
      {"purchaseOrder", "P&Co", "2024-03-09 12:05:00", 9, -1,
       "<td><span class=\"tag is-warning\">Purchase Order P&amp;Co</span></td>\n      <td>P&amp;Co</td>\n"
       "      <td>Unknown</td>\n      <td><small>Mar 9, 2024 12:05 PM</small></td>"},
      {"orderAck", "O'1", "2024-10-10 23:59:00", 1, 1,
       "<td><span class=\"tag is-primary\">Order Ack O&#39;1</span></td>\n"
       "      <td>O&#39;1 <span class=\"tag is-light\">Rev 1</span></td>"},
      {"packingList", "\"PL\"", "2024-11-11 01:00:00", 1, 0,
       "<td><span class=\"tag is-link\">Packing List &#34;PL&#34;</span></td>\n      <td>&#34;PL&#34;</td>"},
  };
  // These become ids 2 to 5, after the document made above.
  for (const Row& row : rows) AddDocument(row.type, row.reference, row.created, row.user, row.revision);
  // Seven 2023 documents, ids 6 to 12, dated January 1 to 7.
  for (int i = 0; i < 7; ++i)
    AddDocument("quote", "Old-" + std::to_string(i), "2023-01-0" + std::to_string(i + 1));
  r = GetJSON("/api/recent-activity");
  for (const Row& row : rows)
    EXPECT_NE(r.body.find(row.cells), std::string::npos) << row.cells << "\n" << r.body;
  std::vector<std::string> links;
  // Matches only numbered links; the footer link to /documents has no id.
  std::regex link(R"re(<a href="/documents/(\d+)")re");
  for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), link); it != std::sregex_iterator();
       ++it) {
    links.push_back((*it)[1]);
  }
  // The 2024 rows come first (5 through 1, by date), then the 2023 ones from January 7 back; ids 6
  // and 7 fall outside the ten.
  EXPECT_EQ(links, (std::vector<std::string>{"5", "4", "3", "2", "1", "12", "11", "10", "9", "8"}));
}

// The fragment, byte for byte: one document at a time with a hostile text
// as its reference and its creator's user name, through every kind, a few
// revisions (none, some, negative) and times around noon and midnight.
TEST_F(DocumentsTest, RecentActivityKeepsItsBytes) {
  // Replies are collected under labels and compared with the stored file by Check.
  testing::GoldenReplies activity("tests/handlers/golden/recent_activity.txt");
  activity.Add("no documents", GetJSON("/api/recent-activity"));
  const std::string kinds[] = {"quote", "invoice", "purchaseOrder", "orderAck", "packingList"};
  const std::string times[] = {"2024-03-07 00:00:00", "2024-12-31 12:00:00", "2025-01-01 23:59:59",
                               "2024-02-29 11:59:00", "2024-07-04 13:01:00"};
  const int revisions[] = {0, 1, -1, 12};
  int user = 100;
  size_t i = 0;
  // User ids start at 101, one new user per text, so each row's author name is that text.
  for (const auto& [name, text] : testing::HostileTexts()) {
    ++user;
    // SqlHex puts the text in as a hex literal, so no quoting is needed whatever its bytes.
    db_->Exec("INSERT INTO users (id, username, first_name, last_name) VALUES (" + std::to_string(user) +
              ", " + testing::SqlHex(text) + ", 'F', 'L')");
    // The indexes cycle kinds and times by 5 and revisions by 4, so the texts meet different mixes
    // of kind, time and revision.
    db_->Exec(
        "INSERT INTO documents (type, created, user_id, kez_reference, revision, pdf_created_at, "
        "email_sent_at) VALUES ('" +
        kinds[i % 5] + "', '" + times[i % 5] + "', " + std::to_string(user) + ", " + testing::SqlHex(text) +
        ", " + std::to_string(revisions[i % 4]) + ", '2024-01-01', '2024-01-01')");
    ++i;
    activity.Add(name, GetJSON("/api/recent-activity"));
    // Clearing the table after each reply keeps every fragment to one row; the users stay.
    db_->Exec("DELETE FROM documents");
  }
  // Two rows, one of them by a user who is gone.
  AddDocument("quote", "Q-1", "2024-05-05 05:05:05", 101, 2);
  // User 999 does not exist.
  AddDocument("invoice", "I-1", "2024-05-06 18:30:00", 999, 0);
  activity.Add("two rows", GetJSON("/api/recent-activity"));
  // Fails on any reply that differs from the stored file.
  activity.Check();
}

}  // namespace
}  // namespace kez

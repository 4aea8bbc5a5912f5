/*
 * Drives the enquiry endpoints through the running server: paged lists of 150 with an archived
 * view, search that returns only current enquiries, and create, update and status changes that
 * reply with the enquiry as read back. Archiving and restoring go through DELETE and undelete, and
 * mark-submitted stamps the time on every call. The fixture seeds enquiries in one insert, so ids
 * are 1..n, and pulls ids out of JSON lists to check order and paging.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::LiveServerTest;

class EnquiryHandlerTest : public LiveServerTest {
 protected:
  // n enquiries with ids 1..n; every third one archived.
  void AddEnquiries(int n) {
    // One multi-row insert, so the ids follow the loop order.
    std::string sql =
        "INSERT INTO enquiries (created, title, user_id, customer_id, comments, archived) VALUES ";
    for (int i = 1; i <= n; ++i) {
      if (i > 1) sql += ",";
      // Multiples of 3 are archived: 153 of 460, leaving 307 current.
      sql += "(NOW(), 'Enquiry " + std::to_string(i) + "', 1, 1, '', " + (i % 3 == 0 ? "1" : "0") + ")";
    }
    db_->Exec(sql);
  }
  static std::vector<int> Ids(const std::string& json) {
    std::vector<int> ids;
    // Anchored on id followed by created, so only the leading id of each enquiry object is taken.
    std::regex re(R"(\{"id":(\d+),"created")");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), re); it != std::sregex_iterator(); ++it) {
      ids.push_back(std::stoi((*it)[1]));
    }
    return ids;
  }
};

TEST_F(EnquiryHandlerTest, ListsPageBy150WithArchivedView) {
  AddEnquiries(460);  // 307 current, 153 archived
  // Highest id first, current only.
  auto first = Ids(GetJSON("/api/v1/enquiries").body);
  ASSERT_EQ(first.size(), 150u);
  EXPECT_EQ(first.front(), 460);
  // A page of 0, negative, non-numeric or empty means page 1; only the exact text "true" turns on
  // the archived view, so True and 1 do not.
  for (const char* q :
       {"?page=0", "?page=-3", "?page=abc", "?page=", "?page=1&archived=True", "?archived=1"}) {
    EXPECT_EQ(Ids(GetJSON(std::string("/api/v1/enquiries") + q).body), first) << q;
  }
  auto second = Ids(GetJSON("/api/v1/enquiries?page=2").body);
  ASSERT_EQ(second.size(), 150u);
  EXPECT_LT(second.front(), first.back());
  // 307 current minus two pages of 150 leaves 7.
  EXPECT_EQ(Ids(GetJSON("/api/v1/enquiries?page=3").body).size(), 7u);

  auto archived = Ids(GetJSON("/api/v1/enquiries?archived=true").body);
  ASSERT_EQ(archived.size(), 150u);
  // 460 is current, so the newest archived is 459.
  EXPECT_EQ(archived.front(), 459);
  for (int id : archived) EXPECT_EQ(id % 3, 0);
  // Search without q is the list, page and archived included.
  EXPECT_EQ(Ids(GetJSON("/api/v1/enquiries/search?archived=true&page=2").body),
            Ids(GetJSON("/api/v1/enquiries?archived=true&page=2").body));
  // 153 archived minus one page of 150 leaves 3.
  EXPECT_EQ(Ids(GetJSON("/api/v1/enquiries/search?archived=true&page=2").body).size(), 3u);
  // Search never answers archived enquiries.
  // "Enquiry 45" matches 45 and 450..459; 45, 450, 453, 456 and 459 are archived.
  auto found = Ids(GetJSON("/api/v1/enquiries/search?q=Enquiry%2045&archived=true").body);
  EXPECT_EQ(found, (std::vector<int>{458, 457, 455, 454, 452, 451}));
  for (int id : found) EXPECT_NE(id % 3, 0);
  // Guards the loop above, which passes trivially on an empty list.
  EXPECT_FALSE(found.empty());
}

// An empty object is enough to create; nullable fields come back as Time/Valid, Int32/Valid and
// String/Valid objects.
TEST_F(EnquiryHandlerTest, CreateAnswersTheEnquiryReadBack) {
  auto r = SendJSON("POST", "/api/v1/enquiries", "{}");
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  for (const char* part : {"\"id\":1,", "\"submitted\":{\"Time\":\"0001-01-01T00:00:00Z\",\"Valid\":false}",
                           "\"title\":\"\"", "\"billing_address_id\":{\"Int32\":0,\"Valid\":false}",
                           "\"gst\":false", "\"posted\":false", "\"archived\":0", "\"email_count\":0",
                           "\"customer_name\":{\"String\":\"\",\"Valid\":false}", "\"country_name\":"}) {
    EXPECT_NE(r.body.find(part), std::string::npos) << part << " in " << r.body;
  }
  // created is stamped by the server within a minute of the database's UTC time.
  EXPECT_EQ(db_->Scalar("SELECT TIMESTAMPDIFF(SECOND, created, UTC_TIMESTAMP()) < 60 FROM enquiries"), "1");

  // The unprefixed path works, and the body is read as JSON even when sent as text/plain; nullable
  // ids take Int32/Valid objects.
  r = Call("POST", "/enquiries",
           R"({"title":"Pumps","gst":true,"billing_address_id":{"Int32":4,"Valid":true}})",
           {{"Content-Type", "text/plain"}});
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(db_->Scalar(
                "SELECT CONCAT(title,'|',gst,'|',billing_address_id,'|',IFNULL(shipping_address_id,'NULL')) "
                "FROM enquiries WHERE id=2"),
            "Pumps|1|4|NULL");

  // A quoted boolean, an empty or non-JSON body, a bare number for a nullable id and a fractional
  // id are all refused.
  for (const char* bad :
       {R"({"gst":"1"})", "", "not json", R"({"billing_address_id":4})", R"({"user_id":1.5})"}) {
    ExpectTextError(SendJSON("POST", "/api/v1/enquiries", bad), 400, "Invalid JSON");
  }
}

// The seeded submitted and address ids must become NULL, since the body leaves them out.
TEST_F(EnquiryHandlerTest, UpdateReplacesEveryFieldAndReadsBack) {
  AddEnquiries(1);
  db_->Exec("UPDATE enquiries SET submitted=NOW(), billing_address_id=3, shipping_address_id=4 WHERE id=1");
  // The id in the body is ignored; the row keeps id 1.
  auto r = SendJSON("PUT", "/api/v1/enquiries/1", R"({"title":"New title","id":77})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_NE(r.body.find("\"title\":\"New title\""), std::string::npos);
  EXPECT_EQ(
      db_->Scalar(
          "SELECT CONCAT_WS('|', id, title, IFNULL(submitted,'NULL'), IFNULL(billing_address_id,'NULL'), "
          "IFNULL(shipping_address_id,'NULL')) FROM enquiries"),
      "1|New title|NULL|NULL|NULL");

  // A valid Time/Valid pair is stored, and its fraction is kept in the reply.
  r = SendJSON("PUT", "/enquiries/1", R"({"submitted":{"Time":"2024-03-07T10:20:30.12Z","Valid":true}})");
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find(R"("submitted":{"Time":"2024-03-07T10:20:30.12Z","Valid":true})"), std::string::npos);

  ExpectTextError(SendJSON("PUT", "/api/v1/enquiries/x", "{}"), 400, "Invalid enquiry ID");
  // A date without a time is not a valid Time and fails as invalid JSON.
  ExpectTextError(
      SendJSON("PUT", "/api/v1/enquiries/1", R"({"submitted":{"Time":"2024-03-07","Valid":true}})"), 400,
      "Invalid JSON");
  // A missing enquiry: the update runs, the read-back finds nothing: 500, not 404.
  EXPECT_EQ(SendJSON("PUT", "/api/v1/enquiries/999", "{}").status, 500);
  // A status change on a missing enquiry fails the same way.
  EXPECT_EQ(SendJSON("PUT", "/api/v1/enquiries/999/status", R"({"status_id":2})").status, 500);
  // A plain read of a missing id is 404, unlike the update.
  ExpectTextError(GetJSON("/api/v1/enquiries/999"), 404, "Enquiry not found");
}

TEST_F(EnquiryHandlerTest, StatusArchiveRestoreAndSubmitted) {
  AddEnquiries(1);
  // The status row lets the reply carry its name.
  db_->Exec("INSERT INTO statuses (id, name, color) VALUES (5, 'Quoted', 'green')");
  auto r = SendJSON("PUT", "/enquiries/1/status", R"({"status_id":5})");
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body.find(R"("status_name":{"String":"Quoted","Valid":true})"), std::string::npos) << r.body;
  ExpectTextError(SendJSON("PUT", "/enquiries/1/status", R"({"status_id":"5"})"), 400, "Invalid JSON");

  // DELETE archives rather than removes: the enquiry leaves the current list and shows in the
  // archived one.
  EXPECT_EQ(Call("DELETE", "/api/v1/enquiries/1").status, 204);
  EXPECT_EQ(GetJSON("/api/v1/enquiries").body, "[]\n");
  EXPECT_NE(GetJSON("/api/v1/enquiries?archived=true").body, "[]\n");
  EXPECT_EQ(Call("PUT", "/enquiries/1/undelete").status, 204);
  EXPECT_NE(GetJSON("/api/v1/enquiries").body, "[]\n");
  // Archiving or restoring a missing id still answers 204.
  EXPECT_EQ(Call("DELETE", "/enquiries/999").status, 204);
  EXPECT_EQ(Call("PUT", "/api/v1/enquiries/999/undelete").status, 204);

  // Each call stamps submitted anew; the 20 ms pause lets the second stamp come out later.
  EXPECT_EQ(Call("PUT", "/api/v1/enquiries/1/mark-submitted").status, 204);
  std::string first = db_->Scalar("SELECT submitted FROM enquiries WHERE id=1");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Call("PUT", "/enquiries/1/mark-submitted").status, 204);
  std::string second = db_->Scalar("SELECT submitted FROM enquiries WHERE id=1");
  EXPECT_NE(first, "NULL");
  EXPECT_LT(first, second);
}

}  // namespace
}  // namespace kez

// The settings page and its JSON through the live server: defaults for a
// database that never saved any (the GST rate from GST_RATE), values stored
// and used (the sale desk prices with the stored rate, new documents take
// the stored prefix), a refused form that comes back whole and stores
// nothing, and the relay's password that is sealed at rest and never
// comes back out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "handlers/sale_office.h"
#include "support/live_server.h"

namespace kez {
namespace {

using nlohmann::json;
using testing::HttpReply;

// The relay password the sealing test sends; it is searched for in the stored column, in every
// reply and in the server log, so it must be text that appears nowhere else.
constexpr const char* kPassword = "s3cret-Relay-pw";

// Each test gets its own temporary key directory and a GST_RATE of 15; both go into server_env_
// before LiveServerTest::SetUp starts the server, which is the only point where the server takes
// them in.
class SettingsTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array, and key_dir_
    // is read from it only after the call succeeded.
    char tmpl[] = "/tmp/kez-settings-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    key_dir_ = tmpl;
    // The key file is named inside the fresh directory, so the permission check later looks at the
    // file this server made.
    server_env_["MAIL_KEY_FILE"] = key_file();
    server_env_["GST_RATE"] = "15";
    LiveServerTest::SetUp();
  }
  void TearDown() override {
    // The server is stopped before its key directory is removed; the error_code overload keeps a
    // failed removal from throwing during teardown.
    LiveServerTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(key_dir_, ignored);
  }
  std::string key_file() const { return key_dir_ + "/mail.key"; }

  // Returns the parsed body of a 200 reply; any other status records a failure and yields a null
  // json, so the lookups that follow fail as mismatches instead of throwing from json::parse.
  json Get(const std::string& target) {
    HttpReply r = GetJSON(target);
    EXPECT_EQ(r.status, 200) << target << ": " << r.body;
    return r.status == 200 ? json::parse(r.body) : json();
  }

  std::string key_dir_;
};

TEST_F(SettingsTest, ANewDatabaseShowsTheDefaultsWithTheRateOfGstRate) {
  json company = Get("/api/v1/settings/company");
  EXPECT_EQ(company["name"], "Your Company Pty Ltd");
  // GST_RATE was "15" and comes back with two decimals.
  EXPECT_EQ(company["gst_rate"], "15.00");
  EXPECT_EQ(company["payment_terms_days"], 30);
  EXPECT_EQ(company["series_quote"], "Q-");
  json relay = Get("/api/v1/settings/mail-relay");
  EXPECT_EQ(relay["host"], "");
  EXPECT_EQ(relay["password_set"], false);
  HttpReply page = Call("GET", "/settings");
  ASSERT_EQ(page.status, 200);
  // The page's rate field shows the same default as the JSON.
  EXPECT_NE(page.body.find("value=\"15.00\""), std::string::npos);
  EXPECT_NE(page.body.find("href=\"/settings\""), std::string::npos);  // the navigation links it
}

TEST_F(SettingsTest, StoredValuesAreUsedByTheSaleDeskAndTheNumbering) {
  // Loads the sale-office rows, among them enquiry 3 that the quote below is made from.
  db_->Exec(testing::SaleOfficeSql("Gauges"));
  HttpReply put = SendJSON("PUT", "/api/v1/settings/company",
                           R"({"name": "Riverland Instruments", "abn": "51 824 753 556", "gst_rate": "12.5",
                               "payment_terms_days": 14, "series_quote": "RQ-"})");
  ASSERT_EQ(put.status, 200) << put.body;
  json company = json::parse(put.body);
  EXPECT_EQ(company["name"], "Riverland Instruments");
  EXPECT_EQ(company["gst_rate"], "12.50");
  EXPECT_EQ(company["payment_terms_days"], 14);
  // quote_validity_days was not in the PUT body, so the update keeps it at its default of 30
  // instead of clearing it.
  EXPECT_EQ(company["quote_validity_days"], 30);  // absent: kept

  HttpReply made = SendJSON("POST", "/api/v1/enquiries/3/quotes", "{}");
  ASSERT_EQ(made.status, 201) << made.body;
  std::string id = std::to_string(json::parse(made.body)["id"].get<int>());
  // The new document's reference starts with the stored "RQ-" and not the default "Q-".
  EXPECT_EQ(db_->Scalar("SELECT kez_reference FROM documents WHERE id = " + id), "RQ-10001");
  ASSERT_EQ(SendJSON("POST", "/api/v1/documents/" + id + "/lines", R"({"title": "Gauge", "quantity": "1",
                     "unit_price": "100.00"})")
                .status,
            201);
  json totals = Get("/api/v1/documents/" + id + "/totals");
  EXPECT_EQ(totals["gst_rate"], "12.50");
  // One line of 100.00 at the stored 12.5 % gives 12.50 GST and 112.50 in all; at GST_RATE's 15 it
  // would have been 115.00.
  EXPECT_EQ(totals["gst_amount"], "12.50");
  EXPECT_EQ(totals["total"], "112.50");
}

TEST_F(SettingsTest, ARefusedFormComesBackWholeAndStoresNothing) {
  // Several fields are wrong at once (ABN, rate 101, validity -1, port 0), so the reply must carry
  // every refusal, not only the first.
  HttpReply r = SendForm(
      "POST", "/settings",
      "name=Acme+Pumps&abn=51+824+753+557&street_address=1+Main+St%0D%0ABerri&gst_rate=101"
      "&payment_terms_days=7&quote_validity_days=-1&relay_host=smtp.example.com&relay_port=0"
      "&relay_security=starttls&relay_user=jo&relay_password=typed-pw&relay_from_address=office%40example.com"
      "&series_quote=Q-&series_orderAck=OA-&series_invoice=INV-&series_packingList=PL-"
      "&series_purchaseOrder=PO-");
  EXPECT_EQ(r.status, 400);
  // Each refusal beside its field, and what was typed kept.
  for (const char* text :
       {"This is not a valid ABN", "Enter a rate from 0 to 100 %", "Enter a whole number of days",
        "Enter a port from 1 to 65535", "value=\"Acme Pumps\"", "value=\"51 824 753 557\"",
        "1 Main St\r\nBerri", "value=\"101\"", "value=\"smtp.example.com\"", "value=\"-1\""}) {
    EXPECT_NE(r.body.find(text), std::string::npos) << text;
  }
  // The typed relay password is not put back into the form, unlike every other field.
  EXPECT_EQ(r.body.find("typed-pw"), std::string::npos);
  // Neither table has a row: one bad field refuses the whole form, its valid relay part included.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM company_settings"), "0");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM mail_relay"), "0");

  // The JSON route refuses as well, naming the field in an errors object; a ten-digit ABN gets the
  // length message.
  HttpReply bad = SendJSON("PUT", "/api/v1/settings/company", R"({"abn": "5182475355"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(json::parse(bad.body)["errors"]["abn"], "An ABN has 11 digits; this one has 10.");
}

TEST_F(SettingsTest, TheRelayPasswordIsSealedAtRestAndNeverComesBack) {
  HttpReply r =
      SendForm("POST", "/settings",
               std::string("name=Acme&gst_rate=10&payment_terms_days=30&quote_validity_days=30"
                           "&relay_host=smtp.example.com&relay_port=587&relay_security=starttls"
                           "&relay_user=jo&relay_from_address=office%40example.com&relay_password=") +
                   kPassword);
  // A good form answers with a redirect to the page marked saved=1 instead of rendering the page
  // itself.
  ASSERT_EQ(r.status, 303) << r.body;
  EXPECT_EQ(r.Header("Location"), "/settings?saved=1");

  std::string sealed = db_->Scalar("SELECT sealed_password FROM mail_relay");
  EXPECT_FALSE(sealed.empty());
  EXPECT_EQ(sealed.find(kPassword), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(key_file().c_str(), &st), 0);
  // Only the owner may read or write the key file.
  EXPECT_EQ(st.st_mode & 0777, 0600);

  // Blank keeps it; no reply, page or log line carries it.
  ASSERT_EQ(SendJSON("PUT", "/api/v1/settings/mail-relay", R"({"host": "mail.example.com", "password": ""})")
                .status,
            200);
  // A blank password leaves the sealed value exactly as it was.
  EXPECT_EQ(db_->Scalar("SELECT sealed_password FROM mail_relay"), sealed);
  json relay = Get("/api/v1/settings/mail-relay");
  EXPECT_EQ(relay["host"], "mail.example.com");
  EXPECT_EQ(relay["password_set"], true);
  for (const char* target :
       {"/api/v1/settings/mail-relay", "/api/v1/settings/company", "/settings?saved=1"}) {
    HttpReply got = Call("GET", target);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body.find(kPassword), std::string::npos) << target;
    // Not even the word "sealed" appears in a reply.
    EXPECT_EQ(got.body.find("sealed"), std::string::npos) << target;
  }
  EXPECT_EQ(server_->Log().find(kPassword), std::string::npos);

  // A new password seals anew; clearing forgets it.
  ASSERT_EQ(SendJSON("PUT", "/api/v1/settings/mail-relay", R"({"password": "another"})").status, 200);
  // Sealing another password gives a different stored value.
  EXPECT_NE(db_->Scalar("SELECT sealed_password FROM mail_relay"), sealed);
  ASSERT_EQ(SendJSON("PUT", "/api/v1/settings/mail-relay", R"({"clear_password": true})").status, 200);
  // clear_password drops the stored one, so password_set reads false again.
  EXPECT_EQ(Get("/api/v1/settings/mail-relay")["password_set"], false);
}

}  // namespace
}  // namespace kez

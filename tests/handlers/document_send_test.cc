// Sending a document by e-mail through the live server and a real SMTP
// server: the message that arrives (recipients, subject, the PDF attached),
// what is recorded only once the relay took it (sent time and sender, the
// enquiry's counter, the issue of the draft, the history row), and what
// the user sees when the relay refuses or cannot be reached.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "handlers/sale_office.h"
#include "support/live_server.h"
#include "support/pdf_text.h"
#include "support/smtp_sink.h"

namespace kez {
namespace {

using nlohmann::json;
using testing::HttpReply;
using testing::SmtpSink;

// The mail key file points into a temporary directory. The sale office is seeded, and a quote on
// enquiry 3 is made with a single line of 2 × 125.00, so every test starts from one unsent draft.
class DocumentSendTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kez-send-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    key_dir_ = tmpl;
    // The path is set before the base SetUp, so the server uses a key file inside this test's own
    // directory.
    server_env_["MAIL_KEY_FILE"] = key_dir_ + "/mail.key";
    LiveServerTest::SetUp();
    db_->Exec(testing::SaleOfficeSql("Pressure gauges for the treatment plant"));
    HttpReply made = SendJSON("POST", "/api/v1/enquiries/3/quotes", R"({"user_id": 1})");
    ASSERT_EQ(made.status, 201) << made.body;
    // The quote's id is kept for Id(), which every route and query below uses.
    quote_ = json::parse(made.body)["id"].get<int>();
    HttpReply line = SendJSON("POST", "/api/v1/documents/" + Id() + "/lines",
                              R"({"title": "Pressure gauge", "quantity": "2", "unit_price": "125.00"})");
    ASSERT_EQ(line.status, 201) << line.body;
  }
  void TearDown() override {
    LiveServerTest::TearDown();
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(key_dir_, ignored);
  }

  std::string Id() const { return std::to_string(quote_); }

  // Points the settings at a relay on this machine's port.
  void UseRelay(int port) {
    // The relay settings go in through the API, with a loopback host, no transport security and a
    // fixed sender.
    HttpReply r = SendJSON("PUT", "/api/v1/settings/mail-relay",
                           R"({"host": "127.0.0.1", "port": )" + std::to_string(port) +
                               R"(, "security": "none", "from_address": "office@example.com"})");
    ASSERT_EQ(r.status, 200) << r.body;
  }

  HttpReply ApiSend(const std::string& body) {
    return SendJSON("POST", "/api/v1/documents/" + Id() + "/send", body);
  }

  // What the document and its enquiry record of sendings.
  struct Recorded {
    std::string sent_by, state, email_count, history;
  };
  // Each value is read back as text: the sender's id, the sale state, the enquiry's email_count,
  // and the number of sendings rows.
  Recorded Record() {
    return {db_->Scalar("SELECT email_sent_by_user_id FROM documents WHERE id = " + Id()),
            db_->Scalar("SELECT state FROM document_sales WHERE document_id = " + Id()),
            db_->Scalar("SELECT email_count FROM enquiries WHERE id = 3"),
            db_->Scalar("SELECT COUNT(*) FROM document_sendings WHERE document_id = " + Id())};
  }
  // This is the untouched state: sender 0, still a draft, no count and no history.
  void ExpectNothingRecorded() {
    Recorded r = Record();
    EXPECT_EQ(r.sent_by, "0");
    EXPECT_EQ(r.state, "draft");
    EXPECT_EQ(r.email_count, "0");
    EXPECT_EQ(r.history, "0");
  }

  std::string key_dir_;
  int quote_ = 0;
};

// There are two To addresses separated by a comma and one Cc, so the envelope must list three
// recipients.
constexpr const char* kSendBody =
    R"({"to": "kim@example.com, buyer@example.com", "cc": "jo@example.com",
        "subject": "Quote Q-10001 from Your Company", "message": "Dear Kim,\nAttached.\n", "user_id": 1})";

TEST_F(DocumentSendTest, TheMessageArrivesWithThePdfAndTheSendingIsRecorded) {
  SmtpSink relay;
  // A port of 0 would mean the sink never started listening.
  ASSERT_GT(relay.port(), 0);
  UseRelay(relay.port());

  HttpReply r = ApiSend(kSendBody);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(json::parse(r.body)["document_id"], quote_);

  auto messages = relay.Messages(1);
  ASSERT_EQ(messages.size(), 1u);
  const json& m = messages[0];
  EXPECT_EQ(m["mail_from"], "office@example.com");
  // The envelope lists the To addresses in order and then the Cc, while the headers keep To and Cc
  // apart as written.
  EXPECT_EQ(m["rcpt_tos"], json({"kim@example.com", "buyer@example.com", "jo@example.com"}));
  EXPECT_EQ(m["to"], "kim@example.com, buyer@example.com");
  EXPECT_EQ(m["cc"], "jo@example.com");
  EXPECT_EQ(m["subject"], "Quote Q-10001 from Your Company");
  ASSERT_EQ(m["parts"].size(), 2u);
  EXPECT_EQ(m["parts"][0]["content_type"], "text/plain");
  EXPECT_NE(m["parts"][0]["text"].get<std::string>().find("Dear Kim,"), std::string::npos);
  const json& pdf = m["parts"][1];
  EXPECT_EQ(pdf["content_type"], "application/pdf");
  EXPECT_EQ(pdf["file_name"], "Q-10001.pdf");
  // The sink stores the attachment in a file, which is read back here to check the PDF signature.
  std::ifstream file(pdf["path"].get<std::string>(), std::ios::binary);
  std::string head(5, '\0');
  file.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  // The attachment is the document's paper: its number, its customer and its
  // total as the sale desk works it out.
  const std::string text = testing::PdfText(pdf["path"].get<std::string>());
  const std::string customer =
      db_->Scalar("SELECT c.name FROM customers c JOIN enquiries e ON e.customer_id = c.id WHERE e.id = 3");
  HttpReply totals = Call("GET", "/api/v1/documents/" + Id() + "/totals");
  ASSERT_EQ(totals.status, 200) << totals.body;
  const std::string total = json::parse(totals.body)["total"].get<std::string>();
  // The number, the customer and the desk's total must all appear as text on the attached paper.
  for (const std::string& want : {std::string("Q-10001"), customer, total}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << " is not on the paper:\n" << text;
  }

  Recorded rec = Record();
  EXPECT_EQ(rec.sent_by, "1");
  EXPECT_EQ(rec.state, "issued");  // what was sent is frozen
  EXPECT_EQ(rec.email_count, "1");
  EXPECT_EQ(rec.history, "1");
  // The send time must be a real date, not the zero date.
  EXPECT_EQ(db_->Scalar("SELECT email_sent_at > '2000-01-01' FROM documents WHERE id = " + Id()), "1");

  // An issued document may go again; each sending counts and is listed.
  ASSERT_EQ(ApiSend(kSendBody).status, 200);
  EXPECT_EQ(Record().email_count, "2");
  HttpReply history = Call("GET", "/sales/document/" + Id() + "/sendings");
  ASSERT_EQ(history.status, 200);
  // The history line names the recipients, the Cc and the sender by name.
  EXPECT_NE(
      history.body.find("Sent to kim@example.com, buyer@example.com (cc jo@example.com) by Jo Bloggs on"),
      std::string::npos)
      << history.body;
}

TEST_F(DocumentSendTest, ARefusingRelayIsQuotedAndNothingIsMarkedSent) {
  // This sink answers with a refusal line, which the server is expected to quote back to the user.
  SmtpSink relay("550 5.1.1 No such user here");
  ASSERT_GT(relay.port(), 0);
  UseRelay(relay.port());

  // The relay's own reply is passed on with 502, and nothing is recorded.
  ExpectTextError(ApiSend(kSendBody), 502, "The mail server refused: 550 5.1.1 No such user here");
  ExpectNothingRecorded();

  // The page's form comes back as filled in, with the relay's answer.
  HttpReply page = SendForm("POST", "/sales/document/" + Id() + "/send",
                            "to=kim%40example.com&cc=&subject=Our+quote&message=Hello&user_id=1",
                            {{"HX-Request", "true"}});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("The mail server refused: 550 5.1.1 No such user here"), std::string::npos)
      << page.body;
  EXPECT_NE(page.body.find("value=\"Our quote\""), std::string::npos);
  // Neither the API attempt nor the form attempt left a message at the sink.
  EXPECT_TRUE(relay.Messages(0, 0).empty());
  ExpectNothingRecorded();
}

TEST_F(DocumentSendTest, ARelayThatIsDownGivesAClearErrorAndNothingIsMarkedSent) {
  int port = 0;
  {
    SmtpSink gone;  // a port that was just free, now closed again
    port = gone.port();
  }
  ASSERT_GT(port, 0);
  UseRelay(port);
  HttpReply r = ApiSend(kSendBody);
  EXPECT_EQ(r.status, 502);
  // The message names the host and port that could not be reached.
  EXPECT_NE(r.body.find("Could not reach the mail server 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << r.body;
  ExpectNothingRecorded();
}

TEST_F(DocumentSendTest, RefusesBadInputAndAMissingRelayBeforeSendingAnything) {
  struct Case {
    const char* body;
    int status;
    const char* message;
  };
  // No relay is set in these cases, so the last body, which is valid, fails only for want of one
  // and gives 409. Each earlier case names its field before the message.
  const Case cases[] = {
      {R"({"to": "", "subject": "s", "user_id": 1})", 400, "to: Enter the address to send it to."},
      {R"({"to": "kim at example", "subject": "s", "user_id": 1})", 400,
       "to: \"kim at example\" is not an e-mail address."},
      {R"({"to": "kim@example.com", "cc": "x@y", "subject": "s", "user_id": 1})", 400,
       "cc: \"x@y\" is not an e-mail address."},
      {R"({"to": "kim@example.com", "subject": " ", "user_id": 1})", 400, "subject: Enter a subject."},
      {R"({"to": "kim@example.com", "subject": "s"})", 400, "user_id: Choose who is sending it."},
      {R"({"to": "kim@example.com", "subject": "s", "user_id": 555})", 400, "user_id: No user has that id."},
      // No relay in the settings yet.
      {R"({"to": "kim@example.com", "subject": "s", "user_id": 1})", 409,
       "Sending is not set up: enter the mail server on the settings page."},
  };
  for (const Case& c : cases) ExpectTextError(ApiSend(c.body), c.status, c.message);
  // A document that does not exist gives 404 even with a valid body.
  ExpectTextError(
      SendJSON("POST", "/api/v1/documents/999/send", R"({"to": "a@b.co", "subject": "s", "user_id": 1})"),
      404, "Document not found");
  // None of these refusals touched the quote's record.
  ExpectNothingRecorded();
}

TEST_F(DocumentSendTest, TheFormIsPrefilledWithTheContactAndTheDocument) {
  HttpReply form = Call("GET", "/sales/document/" + Id() + "/send");
  ASSERT_EQ(form.status, 200);
  // The recipient comes from the enquiry's contact.
  EXPECT_NE(form.body.find("value=\"kim@example.com\""), std::string::npos) << form.body;
  // The subject joins the document's number with the company name.
  EXPECT_NE(form.body.find("value=\"Quote Q-10001 from Your Company Pty Ltd\""), std::string::npos);
  EXPECT_NE(form.body.find("Dear Kim Contact,"), std::string::npos);
  EXPECT_NE(form.body.find("for Riverland Water"), std::string::npos);
  // The sender field loads its options from the desk's staff picker.
  EXPECT_NE(form.body.find("/document_desk/user_options"), std::string::npos);
  // The document's sale box offers it.
  HttpReply panel = Call("GET", "/sales/document/" + Id() + "/panel");
  // The document's sale panel loads the send form through htmx.
  EXPECT_NE(panel.body.find("hx-get=\"/sales/document/" + Id() + "/send\""), std::string::npos);
}

}  // namespace
}  // namespace kez

// The mail layer against a real SMTP server (aiosmtpd, started by the test):
// what arrives (envelope, headers in UTF-8, the text, the attachment's
// bytes), and the words a user gets when the relay refuses, is not there,
// or does not offer the STARTTLS the settings ask for.
#include "mail/smtp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mail/addresses.h"
#include "support/smtp_sink.h"

namespace kez::mail {
namespace {

using testing::SmtpSink;

// Builds a message that tests encoding: a display name with a comma, non-ASCII text in the name,
// subject and body, two To recipients and one Cc, and one attachment.
Message Sample() {
  Message m;
  m.from = "office@example.com";
  m.from_name = "Zürich Pumps, Pty Ltd";
  m.to = {"kim@example.com", "buyer@example.com"};
  m.cc = {"jo@example.com"};
  m.subject = "Quote Q-10001 for Łódź, São Paulo and Ελλάδα: a subject long enough to be folded over lines";
  m.text = "Dear Kim,\n\nPlease find attached our quote.\nØrsted\n";
  // The attachment is a PDF-like header followed by every byte value from 0 to 255 once, so any
  // lossy transfer or text-mode handling changes it.
  std::string bytes = "%PDF-1.4\n";
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  m.attachments.push_back({"Q-10001.pdf", "application/pdf", bytes});
  return m;
}

// A plain connection with no TLS to the local sink. The 20 second timeout bounds a test if the
// sink stops answering.
Relay PlainRelay(int port) {
  Relay r;
  r.host = "127.0.0.1";
  r.port = port;
  r.security = Security::kNone;
  r.timeout = std::chrono::seconds(20);
  return r;
}

TEST(MailSend, TheRelayReceivesEveryRecipientTheHeadersTheTextAndTheAttachment) {
  SmtpSink sink;
  ASSERT_GT(sink.port(), 0);
  const Message m = Sample();
  Error err = Send(m, PlainRelay(sink.port()));
  ASSERT_TRUE(err.ok()) << err.message();
  auto messages = sink.Messages(1);
  ASSERT_EQ(messages.size(), 1u);
  const auto& got = messages[0];
  EXPECT_EQ(got["mail_from"], "office@example.com");
  // The envelope lists the To recipients and then the Cc, in that order.
  EXPECT_EQ(got["rcpt_tos"], nlohmann::json({"kim@example.com", "buyer@example.com", "jo@example.com"}));
  // The display name holds a comma, so the From header must quote it for the address to parse.
  EXPECT_EQ(got["from"], "\"Zürich Pumps, Pty Ltd\" <office@example.com>");
  EXPECT_EQ(got["to"], "kim@example.com, buyer@example.com");
  EXPECT_EQ(got["cc"], "jo@example.com");
  EXPECT_EQ(got["subject"], m.subject);
  ASSERT_EQ(got["parts"].size(), 2u);
  EXPECT_EQ(got["parts"][0]["content_type"], "text/plain");
  std::string text = got["parts"][0]["text"];
  EXPECT_NE(text.find("Dear Kim,\n\nPlease find attached our quote.\nØrsted"), std::string::npos) << text;
  EXPECT_EQ(got["parts"][1]["content_type"], "application/pdf");
  EXPECT_EQ(got["parts"][1]["file_name"], "Q-10001.pdf");
  // The sink stores the decoded attachment in a file and reports its path. Binary mode keeps every
  // byte as it is for the comparison.
  std::ifstream file(got["parts"][1]["path"].get<std::string>(), std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  EXPECT_EQ(bytes.str(), m.attachments[0].data);
}

TEST(MailSend, FailuresAreToldInWordsForThePersonSending) {
  // This sink answers with the given 550 reply, so the send must fail with the relay's own words.
  SmtpSink refusing("550 5.1.1 No such user here");
  SmtpSink plain;  // offers no STARTTLS
  int closed = 0;
  {
    // The sink takes a port and frees it when it goes out of scope, which leaves a port where
    // nothing listens.
    SmtpSink gone;
    closed = gone.port();
  }
  ASSERT_GT(refusing.port(), 0);
  ASSERT_GT(plain.port(), 0);
  Relay starttls = PlainRelay(plain.port());
  starttls.security = Security::kStartTls;
  // A default Relay stands for settings in which no server was entered.
  Relay unset;
  struct Case {
    const char* label;
    Relay relay;
    std::string message;
  };
  const Case cases[] = {
      {"refused", PlainRelay(refusing.port()), "The mail server refused: 550 5.1.1 No such user here"},
      {"down", PlainRelay(closed),
       "Could not reach the mail server 127.0.0.1:" + std::to_string(closed) + ": "},
      {"no STARTTLS", starttls,
       "The mail server 127.0.0.1:" + std::to_string(plain.port()) +
           " does not offer STARTTLS, which the settings require"},
      {"not set up", unset, "No mail server is set up: enter one on the settings page"},
  };
  for (const Case& c : cases) {
    Error err = Send(Sample(), c.relay);
    ASSERT_FALSE(err.ok()) << c.label;
    // Only the prefix is compared, because the unreachable case ends with the system's own
    // connection error text.
    EXPECT_EQ(err.message().substr(0, c.message.size()), c.message) << c.label << ": " << err.message();
  }
  // Neither live sink may have accepted a message from a failed send.
  EXPECT_TRUE(refusing.Messages(0, 0).empty());
  EXPECT_TRUE(plain.Messages(0, 0).empty());
}

TEST(MailAddresses, PlainAddressesOnlyAndListsSplitOnCommasSemicolonsAndLines) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"kim@example.com", true},
      {"k.i-m+tag@mail.example.com.au", true},
      {"kim@example", false},
      {"kim@@example.com", false},
      {"@example.com", false},
      {"kim@.example.com", false},
      {"kim@example.", false},
      {"kim example@x.com", false},
      {"Kim <kim@x.com>", false},
      {"kim@x.com\r\nBcc: y@z.com", false},
      {"", false},
  };
  // Each of these is rejected: a host with no dot, a doubled or leading @, an empty label, a
  // trailing dot, a space, a display name in angle brackets, a CRLF that would add a header, and
  // empty text.
  for (const Case& c : cases) EXPECT_EQ(IsAddress(c.text), c.ok) << c.text;
  // Spaces around entries are trimmed, and empty entries between separators are dropped.
  EXPECT_EQ(SplitAddresses(" a@b.co, c@d.co;\ne@f.co ,, "),
            (std::vector<std::string>{"a@b.co", "c@d.co", "e@f.co"}));
  // Returns the first entry that fails IsAddress, or an empty string when every entry passes.
  EXPECT_EQ(FirstBadAddress("a@b.co, nope"), "nope");
  EXPECT_EQ(FirstBadAddress("a@b.co"), "");
}

}  // namespace
}  // namespace kez::mail

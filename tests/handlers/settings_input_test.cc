// The settings' rules as tables of cases: ABNs (the check digit, the length,
// letters), rates, ports, day counts and addresses, and the numbers that a
// good form sets on the records.
#include "handlers/settings_input.h"

#include <gtest/gtest.h>

namespace kez {
namespace {

// Spaces anywhere are ignored and an empty or all-blank ABN counts as not set, but any other
// character, even a tab or a no-break space, is refused as not a digit. Changing the first or last
// digit, or swapping the first two, must break the check.
TEST(SettingsInput, AbnsNeedElevenDigitsAndAValidCheckDigit) {
  struct Case {
    const char* abn;
    const char* problem;  // a part of the message; "" for accepted
  };
  const Case cases[] = {
      {"51 824 753 556", ""},
      {"51824753556", ""},
      {"53 004 085 616", ""},
      {"", ""},  // not set yet
      {"51 824 753 557", "check digits do not match"},
      {"61 824 753 556", "check digits do not match"},
      {"5182475355", "has 11 digits; this one has 10"},
      {"518247535561", "has 11 digits; this one has 12"},
      {"51 824 753 55A", "digits only"},
      {"51-824-753-556", "digits only"},
      // What the customer form's check meets too.
      {"5 1 8 2 4 7 5 3 5 5 6", ""},
      {" 51824753556 ", ""},
      {"   ", ""},
      {"15824753556", "check digits do not match"},  // two digits swapped
      {"00000000000", "check digits do not match"},
      {"1234567890123456789012345678901234567890", "has 11 digits; this one has 40"},
      {"51\t824753556", "digits only"},
      {"51\xC2\xA0"
       "824753556",
       "digits only"},  // a no-break space
      {"ABN 51824753556", "digits only"},
  };
  // Accepted cases expect an empty string; a refusal need only contain the expected phrase.
  for (const Case& c : cases) {
    std::string problem = AbnProblem(c.abn);
    if (std::string(c.problem).empty()) {
      EXPECT_EQ(problem, "") << c.abn;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.abn << ": " << problem;
    }
  }
}

// A baseline that passes every check: a company e-mail, a relay host and one quote series with
// prefix Q-; each case below changes one thing from it.
SettingsInput GoodInput() {
  CompanyDetails company;
  company.email = "office@example.com";
  MailRelay relay;
  relay.host = "smtp.example.com";
  return InputOf(company, relay, {{"quote", "Q-"}});
}

// Each change must bring exactly one error, keyed by field name, so no check spills onto other
// fields. Rates run 0 to 100 with at most two decimals, ports 1 to 65535, and day counts are whole
// and not negative. The baseline leaves the relay's from address empty and passes through the
// company e-mail, so clearing that e-mail puts the error on relay_from_address.
TEST(SettingsInput, EachFieldIsCheckedOnItsOwn) {
  struct Case {
    const char* label;
    void (*change)(SettingsInput*);
    const char* field;  // "" for accepted
  };
  const Case cases[] = {
      {"rate -1", [](SettingsInput* in) { in->gst_rate = "-1"; }, "gst_rate"},
      {"rate 0", [](SettingsInput* in) { in->gst_rate = "0"; }, ""},
      {"rate 100", [](SettingsInput* in) { in->gst_rate = "100"; }, ""},
      {"rate 100.01", [](SettingsInput* in) { in->gst_rate = "100.01"; }, "gst_rate"},
      {"rate 12.345", [](SettingsInput* in) { in->gst_rate = "12.345"; }, "gst_rate"},
      {"rate text", [](SettingsInput* in) { in->gst_rate = "ten"; }, "gst_rate"},
      {"port 0", [](SettingsInput* in) { in->relay_port = "0"; }, "relay_port"},
      {"port 1", [](SettingsInput* in) { in->relay_port = "1"; }, ""},
      {"port 65535", [](SettingsInput* in) { in->relay_port = "65535"; }, ""},
      {"port 65536", [](SettingsInput* in) { in->relay_port = "65536"; }, "relay_port"},
      {"terms 0 days", [](SettingsInput* in) { in->payment_terms_days = "0"; }, ""},
      {"terms -1 days", [](SettingsInput* in) { in->payment_terms_days = "-1"; }, "payment_terms_days"},
      {"validity 1.5 days", [](SettingsInput* in) { in->quote_validity_days = "1.5"; },
       "quote_validity_days"},
      {"company e-mail", [](SettingsInput* in) { in->company.email = "office at example"; }, "email"},
      {"from address", [](SettingsInput* in) { in->relay.from_address = "a@b"; }, "relay_from_address"},
      {"no from at all", [](SettingsInput* in) { in->company.email.clear(); }, "relay_from_address"},
      {"security", [](SettingsInput* in) { in->relay_security = "ssl"; }, "relay_security"},
      {"host with a scheme", [](SettingsInput* in) { in->relay.host = "smtp://x"; }, "relay_host"},
      {"empty name", [](SettingsInput* in) { in->company.name = "  "; }, "name"},
      {"prefix with a slash", [](SettingsInput* in) { in->series[0].prefix = "Q/"; }, "series_quote"},
      {"empty prefix", [](SettingsInput* in) { in->series[0].prefix = ""; }, "series_quote"},
  };
  for (const Case& c : cases) {
    SettingsInput in = GoodInput();
    c.change(&in);
    // CheckSettings takes a pointer because a form that passes has its text fields parsed into the
    // records, as the last test checks.
    FieldErrors errors = CheckSettings(&in);
    if (std::string(c.field).empty()) {
      // On an unexpected refusal the first error's message is printed.
      EXPECT_TRUE(errors.empty()) << c.label << ": " << (errors.empty() ? "" : errors.begin()->second);
    } else {
      EXPECT_EQ(errors.size(), 1u) << c.label;
      EXPECT_TRUE(errors.contains(c.field)) << c.label;
    }
  }
}

// " 12.5 " is trimmed and stored as 1250 hundredths of a percent; port, days and security are
// parsed into their typed fields.
TEST(SettingsInput, AGoodFormSetsTheNumbers) {
  SettingsInput in = GoodInput();
  in.gst_rate = " 12.5 ";
  in.payment_terms_days = "14";
  in.relay_port = "465";
  in.relay_security = "tls";
  ASSERT_TRUE(CheckSettings(&in).empty());
  EXPECT_EQ(in.company.gst_rate_hundredths, 1250);
  EXPECT_EQ(in.company.payment_terms_days, 14);
  EXPECT_EQ(in.relay.port, 465);
  EXPECT_EQ(in.relay.security, SmtpSecurity::kTls);
}

}  // namespace
}  // namespace kez

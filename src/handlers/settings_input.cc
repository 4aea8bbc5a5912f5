/*
 * Turns settings requests into a SettingsInput and checks it. InputOf fills the input from stored
 * records, with numbers as texts. ReadSettingsInput overlays only the fields the request carries,
 * and SettingsPart chooses which groups are read and what prefix the names take. CheckSettings
 * then trims, validates and parses the texts back into the records, with one message for each
 * refused field. CompanyTexts is the single name-to-member table used by both reading and
 * checking.
 */
#include "handlers/settings_input.h"

#include <array>
#include <cctype>
#include <utility>

#include "core/integers.h"
#include "db/statements/company_settings.h"
#include "mail/addresses.h"
#include "pricing/texts.h"

namespace kez {
namespace {

// The company's text fields by name, for reading and filling alike.
std::vector<std::pair<const char*, std::string CompanyDetails::*>> CompanyTexts() {
  // These keys are the field names in forms and JSON bodies, and WriteCompanyJSON writes the same
  // names.
  return {{"name", &CompanyDetails::name},
          {"abn", &CompanyDetails::abn},
          {"street_address", &CompanyDetails::street_address},
          {"postal_address", &CompanyDetails::postal_address},
          {"phone", &CompanyDetails::phone},
          {"email", &CompanyDetails::email},
          {"website", &CompanyDetails::website},
          {"bank_name", &CompanyDetails::bank_name},
          {"bank_account_name", &CompanyDetails::bank_account_name},
          {"bank_bsb", &CompanyDetails::bank_bsb},
          {"bank_account_number", &CompanyDetails::bank_account_number}};
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// A whole number of days from 0 (at most ten years).
bool ParseDays(const std::string& text, int32_t* out) {
  // Example: " 30 " trims to 30 and is accepted, while -1 and 3661 are refused and leave *out
  // untouched.
  auto value = ParseInt64(Trimmed(text));
  if (!value || *value < 0 || *value > 3660) return false;
  *out = static_cast<int32_t>(*value);
  return true;
}

}  // namespace

std::string AbnProblem(std::string_view abn) {
  std::string digits;
  for (char c : abn) {
    // Spaces are skipped before counting, so "123 456" has 6 digits and gets "An ABN has 11
    // digits; this one has 6."
    if (c == ' ') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) return "An ABN has digits only (spaces allowed).";
    digits += c;
  }
  // Text with no digits, whether empty or only spaces, is accepted.
  if (digits.empty()) return "";
  if (digits.size() != 11) {
    return "An ABN has 11 digits; this one has " + std::to_string(digits.size()) + ".";
  }
  constexpr std::array<int, 11> kWeights = {10, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    int digit = digits[i] - '0';
    // Only the first digit loses one before weighting, and the weighted sum of all 11 digits must
    // then divide by 89.
    if (i == 0) digit -= 1;
    sum += digit * kWeights[i];
  }
  if (sum % 89 != 0)
    return "This is not a valid ABN: its check digits do not match. Check it for a typing slip.";
  return "";
}

SettingsInput InputOf(const CompanyDetails& company, const MailRelay& relay,
                      const std::vector<SeriesPrefix>& series) {
  SettingsInput in;
  in.company = company;
  in.gst_rate = pricing::PercentText(company.gst_rate_hundredths);
  in.payment_terms_days = std::to_string(company.payment_terms_days);
  in.quote_validity_days = std::to_string(company.quote_validity_days);
  in.relay = relay;
  // The password is blanked so it never fills the form, and a blank field later means the stored
  // one is kept.
  in.relay.password.clear();
  in.relay_port = std::to_string(relay.port);
  in.relay_security = SecurityText(relay.security);
  in.series = series;
  return in;
}

sales::Problem ReadSettingsInput(const http::Request& req, SettingsPart part, SettingsInput* in) {
  RequestFields f;
  if (sales::Problem p = f.Read(req); !p.ok()) return p;
  // An absent field leaves *out unchanged, and a malformed one returns its problem, so reading
  // stops at the first bad field.
  auto take = [&f](const std::string& key, std::string* out) -> sales::Problem {
    auto [text, problem] = f.Text(key);
    if (!problem.ok()) return problem;
    if (text) *out = std::move(*text);
    return {};
  };
  // kRelay requests carry no company fields, so this block runs only for kAll and kCompany.
  if (part != SettingsPart::kRelay) {
    for (const auto& [key, member] : CompanyTexts()) {
      if (sales::Problem p = take(key, &(in->company.*member)); !p.ok()) return p;
    }
    const std::pair<const char*, std::string*> numbers[] = {
        {"gst_rate", &in->gst_rate},
        {"payment_terms_days", &in->payment_terms_days},
        {"quote_validity_days", &in->quote_validity_days},
    };
    for (const auto& [key, out] : numbers) {
      if (sales::Problem p = take(key, out); !p.ok()) return p;
    }
    for (SeriesPrefix& s : in->series) {
      // Fields are read only for series already in `in`, so a request cannot add a series.
      if (sales::Problem p = take("series_" + s.type, &s.prefix); !p.ok()) return p;
    }
  }
  if (part == SettingsPart::kCompany) return {};
  // The form names relay fields "relay_host" and so on, while the relay's JSON route uses "host".
  const std::string prefix = part == SettingsPart::kAll ? "relay_" : "";
  const std::pair<const char*, std::string*> relay[] = {
      {"host", &in->relay.host}, {"port", &in->relay_port},         {"security", &in->relay_security},
      {"user", &in->relay.user}, {"password", &in->relay.password}, {"from_address", &in->relay.from_address},
  };
  for (const auto& [key, out] : relay) {
    if (sales::Problem p = take(prefix + key, out); !p.ok()) return p;
  }
  auto [clear, clear_problem] = f.Bool(prefix + "clear_password");
  if (!clear_problem.ok()) return clear_problem;
  // Unlike the text fields, an absent clear_password resets to false instead of keeping an earlier
  // value.
  in->clear_password = clear.value_or(false);
  return {};
}

FieldErrors CheckSettings(SettingsInput* in) {
  FieldErrors errors;
  CompanyDetails& c = in->company;
  for (const auto& [key, member] : CompanyTexts()) {
    // Addresses keep their inner lines; single-line fields lose stray blanks.
    if (std::string_view(key).find("address") == std::string_view::npos) c.*member = Trimmed(c.*member);
  }
  if (c.name.empty()) errors["name"] = "Enter the company's name: it heads every paper.";
  if (std::string why = AbnProblem(c.abn); !why.empty()) errors["abn"] = why;
  if (!c.email.empty() && !mail::IsAddress(c.email))
    errors["email"] = "Enter one e-mail address, such as office@example.com.";
  // A number goes into the record only when it parses; a refused one leaves the earlier value
  // there beside its message.
  if (auto rate = pricing::ParsePercent(Trimmed(in->gst_rate))) {
    c.gst_rate_hundredths = *rate;
  } else {
    errors["gst_rate"] = "Enter a rate from 0 to 100 %, with at most two decimals (such as 10 or 12.5).";
  }
  if (!ParseDays(in->payment_terms_days, &c.payment_terms_days)) {
    errors["payment_terms_days"] = "Enter a whole number of days, 0 or more.";
  }
  if (!ParseDays(in->quote_validity_days, &c.quote_validity_days)) {
    errors["quote_validity_days"] = "Enter a whole number of days, 0 or more.";
  }
  for (SeriesPrefix& s : in->series) {
    // The prefix is trimmed before the length check, so " INV " counts as 3 characters.
    s.prefix = Trimmed(s.prefix);
    if (s.prefix.empty() || s.prefix.size() > 16 || s.prefix.find_first_of("/\\") != std::string::npos) {
      errors["series_" + s.type] = "Enter a prefix of 1 to 16 characters, without / or \\.";
    }
  }

  MailRelay& r = in->relay;
  r.host = Trimmed(r.host);
  r.user = Trimmed(r.user);
  r.from_address = Trimmed(r.from_address);
  auto port = ParseInt64(Trimmed(in->relay_port));
  if (!port || *port < 1 || *port > 65535) {
    // Relay refusals are keyed with "relay_" whatever the part, and PutRelay strips the prefix for
    // its reply.
    errors["relay_port"] = "Enter a port from 1 to 65535 (587 for STARTTLS, 465 for TLS).";
  } else {
    r.port = static_cast<int32_t>(*port);
  }
  if (in->relay_security != "starttls" && in->relay_security != "tls" && in->relay_security != "none") {
    errors["relay_security"] = "Choose STARTTLS, TLS or none.";
  } else {
    r.security = SecurityOf(in->relay_security);
  }
  if (!r.host.empty() && r.host.find_first_of(" /@") != std::string::npos) {
    errors["relay_host"] = "Enter the server's name or address alone, such as smtp.example.com.";
  }
  if (!r.from_address.empty() && !mail::IsAddress(r.from_address)) {
    errors["relay_from_address"] = "Enter one e-mail address, such as office@example.com.";
  } else if (!r.host.empty() && r.from_address.empty() && c.email.empty()) {
    errors["relay_from_address"] = "Enter the address mail is sent from.";
  }
  return errors;
}

}  // namespace kez

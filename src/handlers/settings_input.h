// The settings page's input: the company's details, the GST rate, the terms,
// the numbering series' prefixes and the mail relay, read from a form or a
// JSON object, kept as typed so that a refused form comes back whole, and
// checked field by field with a message for each field that is refused.
//
// Rules: an ABN has 11 digits (spaces allowed) whose weighted sum, after one
// is taken from the first digit, divides by 89; a rate is 0-100 % with at
// most two decimals; e-mail addresses are plain addresses; a port is
// 1-65535; day counts are whole numbers from 0; a prefix is 1-16 characters
// without "/" or "\" (it becomes part of PDF file names). The relay's
// password is write-only: blank keeps the stored one.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "handlers/request_fields.h"
#include "records/company.h"
#include "records/settings.h"

namespace kez {

// What the settings form or JSON body holds.
struct SettingsInput {
  CompanyDetails company;  // the numbers below are parsed into it by Check
  std::string gst_rate, payment_terms_days, quote_validity_days;
  MailRelay relay;  // relay.password as typed: blank keeps the stored one
  std::string relay_port, relay_security;
  bool clear_password = false;
  std::vector<SeriesPrefix> series;
};

// The refused fields and why, by field name.
using FieldErrors = std::map<std::string, std::string>;

// The form as it stands: the stored values, ready for the page.
SettingsInput InputOf(const CompanyDetails& company, const MailRelay& relay,
                      const std::vector<SeriesPrefix>& series);

// Which fields a request carries: the settings page's form has them all,
// the relay's named with "relay_" before them; the JSON API has the
// company's (with the series as "series_<kind>") and the relay's (unprefixed)
// on routes of their own.
enum class SettingsPart { kAll, kCompany, kRelay };

// Overlays the fields present in the request on `in` (absent ones keep
// their value). A malformed body is refused under "body".
sales::Problem ReadSettingsInput(const http::Request& req, SettingsPart part, SettingsInput* in);

// Checks every field and, where they parse, sets the numbers of `in`'s
// records. Empty: all good.
FieldErrors CheckSettings(SettingsInput* in);

// "" when the ABN is acceptable (empty, or 11 digits with a valid check
// digit), else why not.
std::string AbnProblem(std::string_view abn);

}  // namespace kez

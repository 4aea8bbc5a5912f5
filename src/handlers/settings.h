// SettingsHandler: the settings page (/settings) and its JSON twins, which
// edit the company's details, the GST rate, the terms, the numbering
// series' prefixes and the mail relay. Everything is stored in one
// transaction or not at all; a refusal answers the form again as it was
// filled in, with a message beside each refused field.
//
// The relay's password is write-only: no page or reply ever carries it (the
// JSON says only whether one is stored), blank input keeps the stored one,
// and it is sealed with the SecretBox before it reaches the database.
// Immutable after construction; shared by all request threads.
#pragma once

#include <span>
#include <string_view>

#include "db/statements/company_settings.h"
#include "handlers/settings_input.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/extra_pages.h"
#include "secrets/secret_box.h"

namespace kez {

class SettingsHandler {
 public:
  // `defaults`: the details of a database whose settings were never saved
  // (its GST rate from GST_RATE).
  SettingsHandler(DBTX& db, const secrets::SecretBox& box, const ExtraPages& pages, CompanyDetails defaults)
      : settings_(db), box_(box), pages_(pages), defaults_(std::move(defaults)) {}

  // The page sets the handler renders (ExtraPages loads them at start-up).
  static std::span<const std::string_view> PageKeys();

  // GET /settings; POST /settings (the form), which sends the browser back
  // to the page with a notice, or answers 400 with the page as filled in.
  void Page(http::Request& req, http::ResponseWriter& w);
  void Save(http::Request& req, http::ResponseWriter& w);

  // GET and PUT /api/v1/settings/company: the details, the rate and terms,
  // and the series (series_<kind>). PUT changes the fields it carries;
  // refusals are 400 with {"errors": {field: message}}.
  void GetCompany(http::Request& req, http::ResponseWriter& w);
  void PutCompany(http::Request& req, http::ResponseWriter& w);
  // GET and PUT /api/v1/settings/mail-relay: host, port, security, user,
  // from_address and password_set; PUT takes password (blank keeps it) and
  // clear_password.
  void GetRelay(http::Request& req, http::ResponseWriter& w);
  void PutRelay(http::Request& req, http::ResponseWriter& w);

 private:
  struct Stored {
    CompanyDetails company;
    StoredMailRelay relay;
    std::vector<SeriesPrefix> series;
  };
  Result<Stored> Load(const Context& ctx) const;
  // Reads, checks and stores one part; the refusals, or an error that is
  // not the user's (reply 500).
  Result<FieldErrors> Apply(const http::Request& req, SettingsPart part, SettingsInput* in) const;
  void RenderPage(http::ResponseWriter& w, int status, const SettingsInput& in, const FieldErrors& errors,
                  bool password_set, bool saved) const;
  void WriteCompanyJSON(http::ResponseWriter& w, const Stored& stored) const;
  void WriteRelayJSON(http::ResponseWriter& w, const Stored& stored) const;

  CompanySettings settings_;
  const secrets::SecretBox& box_;
  const ExtraPages& pages_;
  CompanyDetails defaults_;
};

}  // namespace kez

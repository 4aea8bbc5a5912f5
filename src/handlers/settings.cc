/*
 * Serves the settings page and its JSON routes over one load, check and save path. Load reads the
 * company details, the mail relay and the series prefixes, then orders the series for display.
 * Apply starts from those stored values, overlays what the request carries, checks the result with
 * CheckSettings, seals a new relay password with the SecretBox, and saves. The page handlers
 * answer refusals with the form re-rendered at status 400, and the JSON handlers with an "errors"
 * object. A successful write redirects the form, or answers JSON with the part loaded again.
 */
#include "handlers/settings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "handlers/reply.h"
#include "http/form.h"
#include "json/writer.h"
#include "pricing/texts.h"

namespace kez {

using templates::Map;
using templates::Value;

namespace {

constexpr std::string_view kPageKeys[] = {"settings/company.html"};

// The kinds of document in the order the page lists their series.
struct SeriesLabel {
  const char* type;
  const char* label;
};
constexpr SeriesLabel kSeriesLabels[] = {{"quote", "Quotes"},
                                         {"orderAck", "Order acknowledgements"},
                                         {"invoice", "Invoices"},
                                         {"packingList", "Packing lists"},
                                         {"purchaseOrder", "Purchase orders"}};

// Where the kind stands in the page's order (unknown kinds last).
size_t SeriesRank(const std::string& type) {
  // Example: "invoice" gets 2, and a kind not in kSeriesLabels runs past the end and gets 5, the
  // table's size, so it sorts after every known kind.
  size_t rank = 0;
  for (const SeriesLabel& s : kSeriesLabels) {
    if (type == s.type) return rank;
    ++rank;
  }
  return rank;
}

std::string SeriesLabelOf(const std::string& type) {
  for (const SeriesLabel& s : kSeriesLabels) {
    if (type == s.type) return s.label;
  }
  // An unknown kind is labelled with its own type text.
  return type;
}

void WriteErrorsJSON(http::ResponseWriter& w, const FieldErrors& errors, std::string_view strip_prefix) {
  json::Object list;
  for (const auto& [field, message] : errors) {
    std::string key = field;
    // CheckSettings keys relay refusals with "relay_", and stripping it gives the relay route's
    // unprefixed names, so "relay_port" becomes "port". Company refusals pass "" and keep their
    // keys.
    if (!strip_prefix.empty() && key.starts_with(strip_prefix)) key.erase(0, strip_prefix.size());
    list.SetString(key, message);
  }
  json::Object body;
  // SetRaw nests the already serialised object instead of quoting it as a string.
  body.SetRaw("errors", list.ToJson());
  WriteJSONBody(w, 400, body.ToJson());
}

}  // namespace

std::span<const std::string_view> SettingsHandler::PageKeys() { return kPageKeys; }

Result<SettingsHandler::Stored> SettingsHandler::Load(const Context& ctx) const {
  Stored s;
  auto [company, company_err] = settings_.LoadCompany(ctx, defaults_);
  if (!company_err.ok()) return {{}, company_err};
  auto [relay, relay_err] = settings_.LoadRelay(ctx);
  if (!relay_err.ok()) return {{}, relay_err};
  auto [series, series_err] = settings_.ListSeries(ctx);
  if (!series_err.ok()) return {{}, series_err};
  s.company = std::move(company);
  s.relay = std::move(relay);
  s.series = std::move(series);
  // stable_sort keeps kinds of equal rank, such as several unknown ones, in the order ListSeries
  // returned them.
  std::stable_sort(s.series.begin(), s.series.end(), [](const SeriesPrefix& a, const SeriesPrefix& b) {
    return SeriesRank(a.type) < SeriesRank(b.type);
  });
  return {std::move(s), {}};
}

Result<FieldErrors> SettingsHandler::Apply(const http::Request& req, SettingsPart part,
                                           SettingsInput* in) const {
  // Loading first makes the stored values the baseline, so fields the request leaves out keep
  // their stored value; this is how a PUT changes only the fields it carries.
  auto [stored, err] = Load(req.context());
  if (!err.ok()) return {{}, err};
  *in = InputOf(stored.company, stored.relay.relay, stored.series);
  if (sales::Problem p = ReadSettingsInput(req, part, in); !p.ok()) {
    // A malformed request becomes a one-entry refusal under the field the problem names, or under
    // "body" when it names none, so callers treat it like any failed check.
    return {FieldErrors{{p.field.empty() ? "body" : p.field, p.message}}, {}};
  }
  FieldErrors errors = CheckSettings(in);
  if (!errors.empty()) {
    // Clearing the typed password before returning the refusal keeps it out of the re-rendered
    // form.
    in->relay.password.clear();
    return {std::move(errors), {}};
  }
  // Starting from the stored sealed password means a blank password field leaves it unchanged.
  StoredMailRelay relay{in->relay, stored.relay.sealed_password};
  relay.relay.password.clear();
  // clear_password wins over a typed password: if both are sent, no password is stored.
  if (in->clear_password) {
    relay.sealed_password.clear();
  } else if (!in->relay.password.empty()) {
    auto [sealed, seal_err] = box_.Seal(in->relay.password);
    // The plain text is cleared before the seal result is tested, so it is gone on both outcomes.
    in->relay.password.clear();
    if (!seal_err.ok()) return {{}, seal_err};
    relay.sealed_password = std::move(sealed);
  }
  // Cleared again for the branch that skipped sealing, so after a save `in` never holds the typed
  // password.
  in->relay.password.clear();
  if (Error save = settings_.Save(Context::Background(), in->company, relay, in->series); !save.ok()) {
    return {{}, save};
  }
  // An empty FieldErrors with an ok error means the settings were saved.
  return {};
}

void SettingsHandler::RenderPage(http::ResponseWriter& w, int status, const SettingsInput& in,
                                 const FieldErrors& errors, bool password_set, bool saved) const {
  const CompanyDetails& c = in.company;
  Map form;
  form.Set("Name", c.name);
  form.Set("ABN", c.abn);
  form.Set("StreetAddress", c.street_address);
  form.Set("PostalAddress", c.postal_address);
  form.Set("Phone", c.phone);
  form.Set("Email", c.email);
  form.Set("Website", c.website);
  form.Set("BankName", c.bank_name);
  form.Set("BankAccountName", c.bank_account_name);
  form.Set("BankBSB", c.bank_bsb);
  form.Set("BankAccountNumber", c.bank_account_number);
  form.Set("GstRate", in.gst_rate);
  form.Set("PaymentTermsDays", in.payment_terms_days);
  form.Set("QuoteValidityDays", in.quote_validity_days);
  form.Set("RelayHost", in.relay.host);
  form.Set("RelayPort", in.relay_port);
  form.Set("RelaySecurity", in.relay_security);
  form.Set("RelayUser", in.relay.user);
  form.Set("RelayFromAddress", in.relay.from_address);
  form.Set("PasswordSet", password_set);
  std::vector<Value> series;
  for (const SeriesPrefix& s : in.series) {
    Map m;
    m.Set("Type", s.type);
    m.Set("Label", SeriesLabelOf(s.type));
    m.Set("Prefix", s.prefix);
    m.Set("Field", "series_" + s.type);
    // The Field name and the error lookup both use "series_<type>", the key CheckSettings files
    // series refusals under, so each row finds its own message.
    auto it = errors.find("series_" + s.type);
    m.Set("Error", it == errors.end() ? std::string() : it->second);
    series.emplace_back(std::move(m));
  }
  form.Set("Series", Value(std::move(series)));
  Map error_map;
  for (const auto& [field, message] : errors) error_map.Set(field, message);
  Map data;
  data.Set("Form", Value(std::move(form)));
  data.Set("Errors", Value(std::move(error_map)));
  data.Set("HasErrors", !errors.empty());
  data.Set("Saved", saved);
  w.header().Set("Content-Type", "text/html; charset=utf-8");
  std::string html;
  Error err =
      pages_.Render([&html](std::string_view s) { html.append(s); }, kPageKeys[0], Value::Borrowed(data));
  if (!err.ok()) return WriteError(w, 500, err.message());
  w.WriteHeader(status);
  w.Write(html);
}

void SettingsHandler::Page(http::Request& req, http::ResponseWriter& w) {
  auto [stored, err] = Load(req.context());
  if (!err.ok()) return WriteError(w, 500, err.message());
  SettingsInput in = InputOf(stored.company, stored.relay.relay, stored.series);
  // "saved=1" is the query Save's redirect adds, so the notice appears only after a successful
  // save.
  RenderPage(w, 200, in, {}, !stored.relay.sealed_password.empty(), http::QueryValue(req, "saved") == "1");
}

void SettingsHandler::Save(http::Request& req, http::ResponseWriter& w) {
  SettingsInput in;
  auto [errors, err] = Apply(req, SettingsPart::kAll, &in);
  if (!err.ok()) return WriteWriteError(w, err);
  if (!errors.empty()) {
    // The stored settings are read again here only to learn whether a password is stored; if that
    // read fails, the page shows none.
    auto [stored, load_err] = Load(req.context());
    bool password_set = load_err.ok() && !stored.relay.sealed_password.empty();
    return RenderPage(w, 400, in, errors, password_set, false);
  }
  // 303 makes the browser fetch the page with GET, so reloading it does not post the form again.
  w.header().Set("Location", "/settings?saved=1");
  w.WriteHeader(303);
}

void SettingsHandler::WriteCompanyJSON(http::ResponseWriter& w, const Stored& s) const {
  const CompanyDetails& c = s.company;
  json::Object o;
  o.SetString("name", c.name);
  o.SetString("abn", c.abn);
  o.SetString("street_address", c.street_address);
  o.SetString("postal_address", c.postal_address);
  o.SetString("phone", c.phone);
  o.SetString("email", c.email);
  o.SetString("website", c.website);
  o.SetString("bank_name", c.bank_name);
  o.SetString("bank_account_name", c.bank_account_name);
  o.SetString("bank_bsb", c.bank_bsb);
  o.SetString("bank_account_number", c.bank_account_number);
  o.SetInt("payment_terms_days", c.payment_terms_days);
  o.SetInt("quote_validity_days", c.quote_validity_days);
  // The rate is held in hundredths and sent as the same PercentText form the input field uses.
  o.SetString("gst_rate", pricing::PercentText(c.gst_rate_hundredths));
  // These keys match the names ReadSettingsInput accepts, so a GET reply can be edited and sent
  // back with PUT.
  for (const SeriesPrefix& p : s.series) o.SetString("series_" + p.type, p.prefix);
  WriteJSONBody(w, 200, o.ToJson());
}

void SettingsHandler::WriteRelayJSON(http::ResponseWriter& w, const Stored& s) const {
  const MailRelay& r = s.relay.relay;
  json::Object o;
  o.SetString("host", r.host);
  o.SetInt("port", r.port);
  o.SetString("security", SecurityText(r.security));
  o.SetString("user", r.user);
  o.SetString("from_address", r.from_address);
  // Only whether a sealed password exists is reported; the password itself is never in the reply.
  o.SetBool("password_set", !s.relay.sealed_password.empty());
  WriteJSONBody(w, 200, o.ToJson());
}

void SettingsHandler::GetCompany(http::Request& req, http::ResponseWriter& w) {
  auto [stored, err] = Load(req.context());
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteCompanyJSON(w, stored);
}

void SettingsHandler::GetRelay(http::Request& req, http::ResponseWriter& w) {
  auto [stored, err] = Load(req.context());
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteRelayJSON(w, stored);
}

void SettingsHandler::PutCompany(http::Request& req, http::ResponseWriter& w) {
  SettingsInput in;
  auto [errors, err] = Apply(req, SettingsPart::kCompany, &in);
  if (!err.ok()) return WriteWriteError(w, err);
  if (!errors.empty()) return WriteErrorsJSON(w, errors, "");
  // The reply is the company part loaded again after saving, so it shows stored values, not the
  // request as sent.
  GetCompany(req, w);
}

void SettingsHandler::PutRelay(http::Request& req, http::ResponseWriter& w) {
  SettingsInput in;
  auto [errors, err] = Apply(req, SettingsPart::kRelay, &in);
  if (!err.ok()) return WriteWriteError(w, err);
  if (!errors.empty()) return WriteErrorsJSON(w, errors, "relay_");
  GetRelay(req, w);
}

}  // namespace kez

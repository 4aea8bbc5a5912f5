/*
 * Loads and saves the settings page's single-row tables, company_settings and mail_relay (both
 * fixed at id 1), and the prefixes in document_series. Each load reads one row and copies it into
 * the page's types, answering the caller's defaults or an empty relay when no row exists yet. Save
 * turns the page's types back into rows and writes all three tables through one transaction,
 * committing only after every statement has succeeded. SecurityText and SecurityOf convert the
 * relay's security setting to and from its stored text.
 */
#include "db/statements/company_settings.h"

#include "db/statements/runner.h"

namespace kez {
namespace {

// The fourteen columns here line up with the fourteen placeholders of kSaveCompany after id, and
// kLoadCompany reads them in this same order into CompanySettingsRow.
#define KEZ_COMPANY_COLUMNS                                                                          \
  "name, abn, street_address, postal_address, phone, email, website, bank_name, bank_account_name, " \
  "bank_bsb, bank_account_number, payment_terms_days, quote_validity_days, gst_rate_hundredths"
// Six columns, matching the six placeholders of kSaveRelay after id; the password column only ever
// receives the sealed form.
#define KEZ_RELAY_COLUMNS "host, port, security, user_name, sealed_password, from_address"

constexpr std::string_view kLoadCompany = "SELECT " KEZ_COMPANY_COLUMNS " FROM company_settings WHERE id = 1";
constexpr std::string_view kLoadGstRate = "SELECT gst_rate_hundredths FROM company_settings WHERE id = 1";
// REPLACE on the fixed id 1 either inserts the first row or replaces the existing one whole, so
// every column is written on each save and updated_at is stamped in UTC.
constexpr std::string_view kSaveCompany =
    "REPLACE INTO company_settings (id, " KEZ_COMPANY_COLUMNS
    ", updated_at) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, UTC_TIMESTAMP(6))";
constexpr std::string_view kLoadRelay = "SELECT " KEZ_RELAY_COLUMNS " FROM mail_relay WHERE id = 1";
constexpr std::string_view kSaveRelay = "REPLACE INTO mail_relay (id, " KEZ_RELAY_COLUMNS
                                        ", updated_at) VALUES (1, ?, ?, ?, ?, ?, ?, UTC_TIMESTAMP(6))";
constexpr std::string_view kListSeries = "SELECT type, prefix FROM document_series ORDER BY type";
// Only an UPDATE: a type with no row in document_series gets none, and the affected count is not
// checked, so an unknown type changes nothing and raises no error.
constexpr std::string_view kSavePrefix = "UPDATE document_series SET prefix = ? WHERE type = ?";

#undef KEZ_COMPANY_COLUMNS
#undef KEZ_RELAY_COLUMNS

// Takes the row by value so its strings can be moved out instead of copied.
CompanyDetails DetailsOf(CompanySettingsRow row) {
  CompanyDetails d;
  d.name = std::move(row.name);
  d.abn = std::move(row.abn);
  d.street_address = std::move(row.street_address);
  d.postal_address = std::move(row.postal_address);
  d.phone = std::move(row.phone);
  d.email = std::move(row.email);
  d.website = std::move(row.website);
  d.bank_name = std::move(row.bank_name);
  d.bank_account_name = std::move(row.bank_account_name);
  d.bank_bsb = std::move(row.bank_bsb);
  d.bank_account_number = std::move(row.bank_account_number);
  d.payment_terms_days = row.payment_terms_days;
  d.quote_validity_days = row.quote_validity_days;
  d.gst_rate_hundredths = row.gst_rate_hundredths;
  return d;
}

CompanySettingsRow RowOf(const CompanyDetails& d) {
  CompanySettingsRow row;
  row.name = d.name;
  row.abn = d.abn;
  row.street_address = d.street_address;
  row.postal_address = d.postal_address;
  row.phone = d.phone;
  row.email = d.email;
  row.website = d.website;
  row.bank_name = d.bank_name;
  row.bank_account_name = d.bank_account_name;
  row.bank_bsb = d.bank_bsb;
  row.bank_account_number = d.bank_account_number;
  row.payment_terms_days = d.payment_terms_days;
  row.quote_validity_days = d.quote_validity_days;
  // Narrowed to the row's int32_t field, the same width that LoadGstRate reads back before
  // widening it to int64_t.
  row.gst_rate_hundredths = static_cast<int32_t>(d.gst_rate_hundredths);
  return row;
}

}  // namespace

// kStartTls leaves the switch and reaches the final return, as does any value outside the enum, so
// every input yields one of the three stored texts.
std::string SecurityText(SmtpSecurity security) {
  switch (security) {
    case SmtpSecurity::kTls: return "tls";
    case SmtpSecurity::kNone: return "none";
    case SmtpSecurity::kStartTls: break;
  }
  return "starttls";
}

// Any other text, misspelt or unexpected, reads as STARTTLS, so SecurityOf(SecurityText(s)) gives
// back s for each of the three values.
SmtpSecurity SecurityOf(std::string_view text) {
  if (text == "tls") return SmtpSecurity::kTls;
  if (text == "none") return SmtpSecurity::kNone;
  return SmtpSecurity::kStartTls;
}

Result<CompanyDetails> CompanySettings::LoadCompany(const Context& ctx,
                                                    const CompanyDetails& defaults) const {
  auto [row, err] = runner::One<CompanySettingsRow>(*db_, ctx, kLoadCompany, {});
  // A missing row is not an error: the caller's defaults stand in until the page is first saved.
  if (err == NoRows()) return {defaults, {}};
  if (!err.ok()) return {{}, err};
  return {DetailsOf(std::move(row)), {}};
}

Result<int64_t> CompanySettings::LoadGstRate(const Context& ctx) const {
  // Unlike LoadCompany, NoRows is passed through to the caller when no settings row exists; the
  // int32_t column value is widened into the int64_t result.
  auto [rate, err] = runner::OneValue<int32_t>(*db_, ctx, kLoadGstRate, {});
  return {rate, err};
}

Result<StoredMailRelay> CompanySettings::LoadRelay(const Context& ctx) const {
  auto [row, err] = runner::One<MailRelayRow>(*db_, ctx, kLoadRelay, {});
  StoredMailRelay out;
  // No row means sending is not set up, and the empty host is how the caller learns that.
  if (err == NoRows()) {
    out.relay.host.clear();
    return {out, {}};
  }
  if (!err.ok()) return {{}, err};
  out.relay.host = std::move(row.host);
  out.relay.port = row.port;
  out.relay.security = SecurityOf(row.security);
  out.relay.user = std::move(row.user_name);
  out.relay.from_address = std::move(row.from_address);
  // The password stays sealed and apart from the relay; relay.password is never filled here.
  out.sealed_password = std::move(row.sealed_password);
  return {std::move(out), {}};
}

Result<std::vector<SeriesPrefix>> CompanySettings::ListSeries(const Context& ctx) const {
  return runner::Many<SeriesPrefix>(*db_, ctx, kListSeries, {});
}

Error CompanySettings::Save(const Context& ctx, const CompanyDetails& company, const StoredMailRelay& relay,
                            const std::vector<SeriesPrefix>& series) const {
  // Every write below goes through tx, so nothing is committed unless all of the statements
  // succeed; each early return skips Commit.
  auto [tx, begin_err] = db_->BeginTx(ctx);
  if (!begin_err.ok()) return begin_err;
  const CompanySettingsRow company_row = RowOf(company);
  if (Error err = runner::Exec(*tx, ctx, kSaveCompany, runner::RefsOf(company_row)); !err.ok()) return err;
  MailRelayRow relay_row;
  relay_row.host = relay.relay.host;
  relay_row.port = relay.relay.port;
  relay_row.security = SecurityText(relay.relay.security);
  relay_row.user_name = relay.relay.user;
  relay_row.sealed_password = relay.sealed_password;
  relay_row.from_address = relay.relay.from_address;
  if (Error err = runner::Exec(*tx, ctx, kSaveRelay, runner::RefsOf(relay_row)); !err.ok()) return err;
  // Only the series listed are updated, in the order given; every other series keeps its prefix.
  for (const SeriesPrefix& s : series) {
    if (Error err = runner::Exec(*tx, ctx, kSavePrefix, runner::Args(s.prefix, s.type)); !err.ok())
      return err;
  }
  return tx->Commit();
}

}  // namespace kez

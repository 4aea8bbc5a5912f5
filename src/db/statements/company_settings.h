// CompanySettings: the statements of the settings page (company_settings,
// mail_relay and the prefixes of document_series). Kept apart from Queries,
// whose catalogue is fixed, and following its rules: errors come back
// unchanged, no state of its own, shared by all request threads.
//
// Loading never fails for want of a row: a database the settings page has
// not saved yet answers the caller's defaults. Saving writes all three
// tables in one transaction, so the page's values are stored whole or not
// at all. The relay's password reaches this layer only sealed.
#pragma once

#include <cstdint>
#include <vector>

#include "db/driver/dbtx.h"
#include "records/company.h"
#include "records/settings.h"

namespace kez {

// The relay as stored: its password sealed (empty when none is stored) and
// `relay.password` left empty.
struct StoredMailRelay {
  MailRelay relay;
  std::string sealed_password;
};

class CompanySettings {
 public:
  explicit CompanySettings(DBTX& db) : db_(&db) {}

  // The stored details, or `defaults` when none are stored.
  Result<CompanyDetails> LoadCompany(const Context& ctx, const CompanyDetails& defaults) const;
  // The stored GST rate in hundredths of a percent; NoRows when none is stored.
  Result<int64_t> LoadGstRate(const Context& ctx) const;
  // The stored relay, or an empty one (no host: sending is not set up).
  Result<StoredMailRelay> LoadRelay(const Context& ctx) const;
  // Every numbering series' prefix, by kind.
  Result<std::vector<SeriesPrefix>> ListSeries(const Context& ctx) const;

  // Stores the details, the relay and the prefixes of the series named in
  // `series` (others keep theirs), all in one transaction.
  Error Save(const Context& ctx, const CompanyDetails& company, const StoredMailRelay& relay,
             const std::vector<SeriesPrefix>& series) const;

 private:
  DBTX* db_;
};

// "starttls", "tls", "none" as stored; an unknown text reads as STARTTLS.
std::string SecurityText(SmtpSecurity security);
SmtpSecurity SecurityOf(std::string_view text);

}  // namespace kez

// The rows of the settings tables and of the sending history, as the data
// layer reads and writes them: company_settings, mail_relay (its password
// sealed, never in the clear), document_series as the settings page edits
// it, and document_sendings with the sender's name. CompanyDetails and
// MailRelay (company.h) are what the rest of the program works with.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"
#include "core/timestamp.h"

// One row of company_settings after its id, columns in order.
#define KEZ_COMPANY_SETTINGS_ROW_FIELDS(X)                 \
  X(std::string, name, "Name")                             \
  X(std::string, abn, "ABN")                               \
  X(std::string, street_address, "StreetAddress")          \
  X(std::string, postal_address, "PostalAddress")          \
  X(std::string, phone, "Phone")                           \
  X(std::string, email, "Email")                           \
  X(std::string, website, "Website")                       \
  X(std::string, bank_name, "BankName")                    \
  X(std::string, bank_account_name, "BankAccountName")     \
  X(std::string, bank_bsb, "BankBSB")                      \
  X(std::string, bank_account_number, "BankAccountNumber") \
  X(int32_t, payment_terms_days, "PaymentTermsDays")       \
  X(int32_t, quote_validity_days, "QuoteValidityDays")     \
  X(int32_t, gst_rate_hundredths, "GstRateHundredths")

// One row of mail_relay after its id, columns in order.
#define KEZ_MAIL_RELAY_ROW_FIELDS(X)                \
  X(std::string, host, "Host")                      \
  X(int32_t, port, "Port")                          \
  X(std::string, security, "Security")              \
  X(std::string, user_name, "UserName")             \
  X(std::string, sealed_password, "SealedPassword") \
  X(std::string, from_address, "FromAddress")

// A numbering series' prefix as the settings page edits it.
#define KEZ_SERIES_PREFIX_FIELDS(X) X(std::string, type, "Type") X(std::string, prefix, "Prefix")

// One sending of a document, with the name of who sent it ("" when that
// user is gone).
#define KEZ_DOCUMENT_SENDING_ROW_FIELDS(X) \
  X(int32_t, id, "ID")                     \
  X(int32_t, document_id, "DocumentID")    \
  X(kez::Timestamp, sent_at, "SentAt")     \
  X(int32_t, user_id, "UserID")            \
  X(std::string, to_addresses, "To")       \
  X(std::string, cc_addresses, "Cc")       \
  X(std::string, subject, "Subject")       \
  X(std::string, user_name, "UserName")

namespace kez {

struct CompanySettingsRow {
  KEZ_RECORD(CompanySettingsRow, KEZ_COMPANY_SETTINGS_ROW_FIELDS)
};
struct MailRelayRow {
  KEZ_RECORD(MailRelayRow, KEZ_MAIL_RELAY_ROW_FIELDS)
};
struct SeriesPrefix {
  KEZ_RECORD(SeriesPrefix, KEZ_SERIES_PREFIX_FIELDS)
};
struct DocumentSendingRow {
  KEZ_RECORD(DocumentSendingRow, KEZ_DOCUMENT_SENDING_ROW_FIELDS)
};

}  // namespace kez

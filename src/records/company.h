// The company's own details as its printed papers and e-mails show them, and
// the mail relay it sends through. Both are kept in the database and edited
// on the settings page; a new installation starts from the defaults below.
#pragma once

#include <cstdint>
#include <string>

namespace kez {

struct CompanyDetails {
  std::string name = "Your Company Pty Ltd";
  std::string abn;             // 11 digits when set, spaces allowed on input
  std::string street_address;  // several lines
  std::string postal_address;  // several lines; empty means as the street address
  std::string phone;
  std::string email;
  std::string website;
  // Printed on tax invoices.
  std::string bank_name;
  std::string bank_account_name;
  std::string bank_bsb;
  std::string bank_account_number;
  int32_t payment_terms_days = 30;     // an invoice is due this many days after issue
  int32_t quote_validity_days = 30;    // a quote is valid this many days after issue
  int64_t gst_rate_hundredths = 1000;  // 10.00 %
};

enum class SmtpSecurity { kStartTls, kTls, kNone };

struct MailRelay {
  std::string host;  // empty: sending is not set up
  int32_t port = 587;
  SmtpSecurity security = SmtpSecurity::kStartTls;
  std::string user;
  std::string password;  // never shown on a page nor written to a log
  std::string from_address;
};

}  // namespace kez

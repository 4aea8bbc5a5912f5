// The company's identity as its printed documents show it: name,
// registration, contact details, address, tagline, logo and fields of
// business. These are settings of the deployment, fixed at build time; the
// Generator decides where and in which style each one is drawn.
#pragma once

#include <array>
#include <string>

namespace kez::pdf {

struct Letterhead {
  std::string company_name;                   // one line, capitals
  std::string registration_line;              // legal form and registration numbers
  std::string contact_values;                 // phone, fax, e-mail, web address: four lines
  std::string street_address;                 // street, town with state and postcode, country
  std::string tagline;                        // three short lines under the logo
  std::string web_address;                    // where the logo links to
  std::string logo_path;                      // a PNG, relative to the working directory
  std::string fields_heading;                 // introduces the fields of business in the footer
  std::array<std::string, 4> fields;          // the footer's coloured row
  std::array<std::string, 2> closing_fields;  // the footer's last line
};

// The letterhead of this company.
const Letterhead& CompanyLetterhead();

}  // namespace kez::pdf

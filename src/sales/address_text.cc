/*
 * Turns a customer address row into document text: TownLine joins city, state and postcode with
 * spaces, and AddressText stacks the non-empty parts one per line, showing the country only when
 * it is not Australia.
 */
#include "sales/address_text.h"

#include <initializer_list>
#include <vector>

namespace kez::sales {

std::string TownLine(const GetCustomerAddressesRow& a) {
  std::string line = a.city;
  // The short form is used when valid; otherwise state_name's String is taken as it stands.
  std::string state = a.state_shortform.Valid ? a.state_shortform.String : a.state_name.String;
  for (const std::string* part : std::initializer_list<const std::string*>{&state, &a.postcode}) {
    if (part->empty()) continue;
    // A space goes only between present parts: city "", state "SA" and postcode "5343" give "SA
    // 5343", with no leading space.
    if (!line.empty()) line += ' ';
    line += *part;
  }
  return line;
}

std::string AddressText(const std::string& customer, const GetCustomerAddressesRow& a, bool ship) {
  std::vector<std::string> lines;
  if (!customer.empty()) lines.push_back(customer);
  if (ship && !a.name.empty()) lines.push_back(a.name);
  if (!a.address.empty()) lines.push_back(a.address);
  if (std::string town = TownLine(a); !town.empty()) lines.push_back(town);
  if (a.country_name.Valid && !a.country_name.String.empty() && a.country_name.String != "Australia") {
    lines.push_back(a.country_name.String);
  }
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace kez::sales

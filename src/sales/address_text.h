// How an address is written under "Bill to" and "Ship to" on a document: the
// customer, for shipping the place's name, the street, the town line and,
// abroad, the country, one per line.
#pragma once

#include <string>

#include "records/rows.h"

namespace kez::sales {

// "Berri SA 5343": the city, the state's short form and the postcode.
std::string TownLine(const GetCustomerAddressesRow& a);
std::string AddressText(const std::string& customer, const GetCustomerAddressesRow& a, bool ship);

}  // namespace kez::sales

// The small office the sale chain's handler tests start from: two staff
// (one a customer contact), two principles with a product each, two
// customers and two enquiries with the same title `title` (the first with
// GST, an address and a contact; the second for the other customer, without
// GST), so a test can tell documents tied by id from documents tied by text.
#pragma once

#include <string>

namespace kez::testing {

inline std::string SaleOfficeSql(const std::string& title) {
  return "INSERT INTO users (id, username, first_name, last_name, email, type, enabled, archived) VALUES "
         "(1, 'jo', 'Jo', 'Bloggs', 'jo@example.com', 'user', 1, 0),"
         "(9, 'kim', 'Kim', 'Contact', 'kim@example.com', 'contact', 1, 0);"
         "INSERT INTO principles (id, name, short_name, code) VALUES (7, 'Gauge Works', 'GW', 0),"
         "(8, 'Valve Co', 'VC', 0);"
         "INSERT INTO products (id, principle_id, title, description, item_description) VALUES "
         "(70, 7, 'Pressure gauge', 'Glycerine filled', ''), (80, 8, 'Ball valve', '', '');"
         "INSERT INTO customers (id, name, trading_name, created, notes, discount_pricing_policies, "
         "payment_terms, customer_category_id) VALUES "
         "(5, 'Riverland Water', '', NOW(), '', '', '', 0), (6, 'Murray Mills', '', NOW(), '', '', '', 0);"
         "INSERT INTO addresses (id, name, address, city, state_id, country_id, customer_id, type, postcode) "
         "VALUES (11, 'Head office', '12 Murray Street', 'Berri', 0, 1, 5, 'both', '5343');"
         "INSERT INTO enquiries (id, created, title, user_id, customer_id, contact_id, contact_user_id, "
         "state_id, country_id, principle_id, status_id, comments, principle_code, gst, billing_address_id, "
         "shipping_address_id, posted, archived) VALUES "
         "(3, NOW(), '" +
         title +
         "', 1, 5, 9, 9, 0, 1, 7, 0, '', 0, 1, 11, 11, 0, 0),"
         "(4, NOW(), '" +
         title + "', 1, 6, 0, 0, 0, 1, 7, 0, '', 0, 0, NULL, NULL, 0, 0);";
}

}  // namespace kez::testing

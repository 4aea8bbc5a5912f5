#include "db/statements/customer_contacts.h"

#include <string_view>

#include "db/statements/runner.h"

namespace kez {
namespace {

// A customer's contacts are the people linked to it, and also the contact
// people its enquiries name: those come from outside (the users table is
// kept elsewhere, enquiries arrive through the API) and are its contacts all
// the same. One column list, shared by both readings.
#define KEZ_CONTACT_SELECT                                                                        \
  "SELECT u.id, CAST(? AS SIGNED) AS customer_id, u.first_name, u.last_name, u.email, u.mobile, " \
  "u.direct_phone, u.phone, u.phone_extension, COALESCE(cc.role, '') AS role\n"                   \
  "FROM (SELECT user_id FROM customer_contacts WHERE customer_id = ?\n"                           \
  "      UNION SELECT contact_user_id FROM enquiries WHERE customer_id = ?) ids\n"                \
  "JOIN users u ON u.id = ids.user_id AND u.type = 'contact'\n"                                   \
  "LEFT JOIN customer_contacts cc ON cc.customer_id = ? AND cc.user_id = u.id\n"

constexpr std::string_view kListContacts =
    "-- name: ListCustomerContacts :many\n" KEZ_CONTACT_SELECT "ORDER BY u.first_name, u.last_name, u.id";

constexpr std::string_view kGetContact =
    "-- name: GetCustomerContact :one\n" KEZ_CONTACT_SELECT "WHERE u.id = ?";

#undef KEZ_CONTACT_SELECT

// A contact has no sign-in name; accounts name their users by username, so
// an empty one can never be mistaken for a member of staff's.
constexpr std::string_view kAddPerson = R"sql(INSERT INTO users
  (username, first_name, last_name, email, type, enabled, archived, mobile, direct_phone, phone, phone_extension)
VALUES ('', ?, ?, ?, 'contact', 1, 0, ?, ?, ?, ?))sql";

constexpr std::string_view kLinkPerson =
    "INSERT INTO customer_contacts (customer_id, user_id, role, created) VALUES (?, ?, ?, UTC_TIMESTAMP(6))";

// A contact whose link is only an enquiry gets a link row of its own, for
// its role.
constexpr std::string_view kEnsureLink =
    R"sql(INSERT IGNORE INTO customer_contacts (customer_id, user_id, role, created)
VALUES (?, ?, '', UTC_TIMESTAMP(6)))sql";

constexpr std::string_view kUpdateContact = R"sql(UPDATE users u
JOIN customer_contacts cc ON cc.user_id = u.id AND cc.customer_id = ?
SET u.first_name = ?, u.last_name = ?, u.email = ?, u.mobile = ?, u.direct_phone = ?, u.phone = ?,
    u.phone_extension = ?, cc.role = ?
WHERE u.id = ? AND u.type = 'contact')sql";

// A customer's address counts for a use when it is for that use or for both;
// it is the default only when it is the one such address.
constexpr std::string_view kDefaults = R"sql(-- name: SaleDefaults :one
SELECT (SELECT MIN(a.id) FROM addresses a WHERE a.customer_id = c.id AND a.type IN ('both', 'bill')
        HAVING COUNT(*) = 1) AS billing_address_id,
       (SELECT MIN(a.id) FROM addresses a WHERE a.customer_id = c.id AND a.type IN ('both', 'ship')
        HAVING COUNT(*) = 1) AS shipping_address_id,
       COALESCE(g.gst, co.name = 'Australia', 0) AS gst
FROM customers c
LEFT JOIN countries co ON co.id = c.country_id
LEFT JOIN country_gst g ON g.country_id = c.country_id
WHERE c.id = ?)sql";

constexpr std::string_view kListCountryGst = R"sql(-- name: ListCountryGst :many
SELECT co.id, co.name, COALESCE(g.gst, co.name = 'Australia', 0) AS gst
FROM countries co LEFT JOIN country_gst g ON g.country_id = co.id
ORDER BY co.name, co.id)sql";

constexpr std::string_view kSetCountryGst =
    "INSERT INTO country_gst (country_id, gst) VALUES (?, ?) ON DUPLICATE KEY UPDATE gst = VALUES(gst)";

}  // namespace

KEZ_DESCRIBE(CustomerContact, KEZ_CUSTOMER_CONTACT_FIELDS)
KEZ_DESCRIBE(SaleDefaults, KEZ_SALE_DEFAULTS_FIELDS)
KEZ_DESCRIBE(CountryGst, KEZ_COUNTRY_GST_FIELDS)

Result<std::vector<CustomerContact>> CustomerContacts::List(const Context& ctx, int32_t customer_id) const {
  return runner::Many<CustomerContact>(*db_, ctx, kListContacts,
                                       runner::Args(customer_id, customer_id, customer_id, customer_id));
}

Result<CustomerContact> CustomerContacts::Get(const Context& ctx, int32_t customer_id,
                                              int32_t user_id) const {
  return runner::One<CustomerContact>(
      *db_, ctx, kGetContact, runner::Args(customer_id, customer_id, customer_id, customer_id, user_id));
}

Result<int32_t> CustomerContacts::Add(const Context& ctx, const CustomerContact& c) const {
  auto [tx, err] = db_->BeginTx(ctx);
  if (!err.ok()) return {0, err};
  auto [person, add_err] = runner::ExecResultOf(
      *tx, ctx, kAddPerson,
      runner::Args(c.first_name, c.last_name, c.email, c.mobile, c.direct_phone, c.phone, c.phone_extension));
  if (!add_err.ok()) return {0, add_err};
  const auto id = static_cast<int32_t>(person.InsertID);
  if (Error e = runner::Exec(*tx, ctx, kLinkPerson, runner::Args(c.customer_id, id, c.role)); !e.ok())
    return {0, e};
  if (Error e = tx->Commit(); !e.ok()) return {0, e};
  return {id, {}};
}

Error CustomerContacts::Update(const Context& ctx, const CustomerContact& c) const {
  auto [tx, err] = db_->BeginTx(ctx);
  if (!err.ok()) return err;
  if (Error e = runner::Exec(*tx, ctx, kEnsureLink, runner::Args(c.customer_id, c.id)); !e.ok()) return e;
  if (Error e = runner::Exec(*tx, ctx, kUpdateContact,
                             runner::Args(c.customer_id, c.first_name, c.last_name, c.email, c.mobile,
                                          c.direct_phone, c.phone, c.phone_extension, c.role, c.id));
      !e.ok()) {
    return e;
  }
  return tx->Commit();
}

Result<SaleDefaults> CustomerContacts::Defaults(const Context& ctx, int32_t customer_id) const {
  return runner::One<SaleDefaults>(*db_, ctx, kDefaults, runner::Args(customer_id));
}

Result<std::vector<CountryGst>> CustomerContacts::ListCountryGst(const Context& ctx) const {
  return runner::Many<CountryGst>(*db_, ctx, kListCountryGst, {});
}

Error CustomerContacts::SetCountryGst(const Context& ctx, int32_t country_id, bool gst) const {
  return runner::Exec(*db_, ctx, kSetCountryGst, runner::Args(country_id, gst));
}

}  // namespace kez

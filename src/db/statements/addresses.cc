// The statements on customer addresses: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Eight placeholders in the column order written here; RefsOf(arg) must yield CreateAddressParams'
// fields in that same order, or values land in the wrong columns.
constexpr std::string_view kCreateAddress = R"sql(-- name: CreateAddress :execresult
INSERT INTO addresses (
    name, address, city, state_id, country_id, 
    customer_id, type, postcode
) VALUES (
    ?, ?, ?, ?, ?, ?, ?, ?
)
)sql";

// LIMIT 1 stops after the first match on id; with none, One reports NoRows.
constexpr std::string_view kGetAddress = R"sql(-- name: GetAddress :one
SELECT id, name, address, city, state_id, country_id, customer_id, type, postcode FROM addresses
WHERE id = ? LIMIT 1
)sql";

// The LEFT JOINs keep addresses whose state or country id matches no row; for those, state_name,
// state_shortform or country_name come back NULL.
constexpr std::string_view kGetCustomerAddresses = R"sql(-- name: GetCustomerAddresses :many
SELECT a.id, a.name, a.address, a.city, a.state_id, a.country_id, a.customer_id, a.type, a.postcode, s.name as state_name, s.shortform as state_shortform, c.name as country_name
FROM addresses a
LEFT JOIN states s ON a.state_id = s.id
LEFT JOIN countries c ON a.country_id = c.id
WHERE a.customer_id = ?
ORDER BY a.name
)sql";

// The page size and then the offset are bound from ListAddressesParams, matching the placeholder
// order of LIMIT and OFFSET.
constexpr std::string_view kListAddresses = R"sql(-- name: ListAddresses :many
SELECT id, name, address, city, state_id, country_id, customer_id, type, postcode FROM addresses
ORDER BY name
LIMIT ? OFFSET ?
)sql";

// Every column is rewritten, so a caller must send every field, not only the changed ones; id is
// the ninth and last placeholder.
constexpr std::string_view kUpdateAddress = R"sql(-- name: UpdateAddress :exec
UPDATE addresses
SET name = ?,
    address = ?,
    city = ?,
    state_id = ?,
    country_id = ?,
    customer_id = ?,
    type = ?,
    postcode = ?
WHERE id = ?
)sql";

// The row is removed for good, unlike DeleteAttachment, which only archives.
constexpr std::string_view kDeleteAddress = R"sql(-- name: DeleteAddress :exec
DELETE FROM addresses
WHERE id = ?
)sql";

}  // namespace

Result<ExecResult> Queries::CreateAddress(const Context& ctx, const CreateAddressParams& arg) const {
  // ExecResultOf hands back the ExecResult of the INSERT rather than just an error.
  return runner::ExecResultOf(*db_, ctx, kCreateAddress, runner::RefsOf(arg));
}

Result<Address> Queries::GetAddress(const Context& ctx, int32_t id) const {
  return runner::One<Address>(*db_, ctx, kGetAddress, runner::Args(id));
}

Result<std::vector<GetCustomerAddressesRow>> Queries::GetCustomerAddresses(const Context& ctx,
                                                                           int32_t customer_id) const {
  return runner::Many<GetCustomerAddressesRow>(*db_, ctx, kGetCustomerAddresses, runner::Args(customer_id));
}

Result<std::vector<Address>> Queries::ListAddresses(const Context& ctx,
                                                    const ListAddressesParams& arg) const {
  return runner::Many<Address>(*db_, ctx, kListAddresses, runner::RefsOf(arg));
}

Error Queries::UpdateAddress(const Context& ctx, const UpdateAddressParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateAddress, runner::RefsOf(arg));
}

Error Queries::DeleteAddress(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kDeleteAddress, runner::Args(id));
}

}  // namespace kez

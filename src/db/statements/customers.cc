// The statements on customers: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Nine placeholders follow the column order shown, with created left out: the server's NOW()
// stamps it in the session time zone, unlike the UTC_TIMESTAMP(6) used for the settings tables.
constexpr std::string_view kCreateCustomer = R"sql(-- name: CreateCustomer :execresult
INSERT INTO customers (
    name, trading_name, abn, created, notes, 
    discount_pricing_policies, payment_terms, 
    customer_category_id, url, country_id
) VALUES (
    ?, ?, ?, NOW(), ?, ?, ?, ?, ?, ?
)
)sql";

constexpr std::string_view kGetCustomer = R"sql(-- name: GetCustomer :one
SELECT id, name, trading_name, abn, created, notes, discount_pricing_policies, payment_terms, customer_category_id, url, country_id FROM customers
WHERE id = ? LIMIT 1
)sql";

// Paged alphabetically by name; the two placeholders take the limit and then the offset.
constexpr std::string_view kListCustomers = R"sql(-- name: ListCustomers :many
SELECT id, name, trading_name, abn, created, notes, discount_pricing_policies, payment_terms, customer_category_id, url, country_id FROM customers
ORDER BY name
LIMIT ? OFFSET ?
)sql";

// The search term fills two placeholders, once for name and once for trading_name, so the params
// bound by RefsOf must carry it twice, followed by the limit and offset. A single SELECT with OR
// lists a customer matching both names only once.
constexpr std::string_view kSearchCustomersByName = R"sql(-- name: SearchCustomersByName :many
SELECT id, name, trading_name, abn, created, notes, discount_pricing_policies, payment_terms, customer_category_id, url, country_id FROM customers
WHERE name LIKE CONCAT('%', ?, '%')
   OR trading_name LIKE CONCAT('%', ?, '%')
ORDER BY name
LIMIT ? OFFSET ?
)sql";

// Every column except created is overwritten, so the caller must pass the current values of fields
// it does not mean to change; id binds last.
constexpr std::string_view kUpdateCustomer = R"sql(-- name: UpdateCustomer :exec
UPDATE customers
SET name = ?,
    trading_name = ?,
    abn = ?,
    notes = ?,
    discount_pricing_policies = ?,
    payment_terms = ?,
    customer_category_id = ?,
    url = ?,
    country_id = ?
WHERE id = ?
)sql";

constexpr std::string_view kDeleteCustomer = R"sql(-- name: DeleteCustomer :exec
DELETE FROM customers
WHERE id = ?
)sql";

}  // namespace

Result<ExecResult> Queries::CreateCustomer(const Context& ctx, const CreateCustomerParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreateCustomer, runner::RefsOf(arg));
}

Result<Customer> Queries::GetCustomer(const Context& ctx, int32_t id) const {
  // The runner answers NoRows when no customer has this id.
  return runner::One<Customer>(*db_, ctx, kGetCustomer, runner::Args(id));
}

Result<std::vector<Customer>> Queries::ListCustomers(const Context& ctx,
                                                     const ListCustomersParams& arg) const {
  return runner::Many<Customer>(*db_, ctx, kListCustomers, runner::RefsOf(arg));
}

Result<std::vector<Customer>> Queries::SearchCustomersByName(const Context& ctx,
                                                             const SearchCustomersByNameParams& arg) const {
  return runner::Many<Customer>(*db_, ctx, kSearchCustomersByName, runner::RefsOf(arg));
}

Error Queries::UpdateCustomer(const Context& ctx, const UpdateCustomerParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateCustomer, runner::RefsOf(arg));
}

Error Queries::DeleteCustomer(const Context& ctx, int32_t id) const {
  // The result carries no row count, so a missing id cannot be told apart from a deleted one here.
  return runner::Exec(*db_, ctx, kDeleteCustomer, runner::Args(id));
}

}  // namespace kez

/*
 * Runs the ListCounts totals, each a single value read through runner::OneValue. The unfiltered
 * enquiry and document totals read kept rows of list_totals. Customers, products and purchase
 * orders are counted with COUNT(*). The enquiry and customer searches count a subquery capped at
 * 10,001 rows, so a result of kCountBound + 1 means more than kCountBound. Each text argument is
 * copied from its string_view into a std::string before binding.
 */
#include "db/statements/list_counts.h"

#include "db/statements/runner.h"

namespace kez {
namespace {

// Ties the header's bound to the 10001 written into the LIMITs below: changing kCountBound without
// editing those LIMITs stops the build here.
static_assert(kCountBound == 10000, "the searches' counts below stop at 10,001 rows");

// The whole lists' totals are kept in list_totals by triggers (migration
// list_totals): one row read instead of a million index entries counted.
// tests/db/statements/list_totals_test.cc holds the COUNT(*) each must equal.
constexpr std::string_view kCountEnquiries = R"sql(-- name: CountEnquiries :one
SELECT COALESCE((SELECT total FROM list_totals WHERE list = 'enquiries' AND part = ?), 0)
)sql";

// The joins and conditions of the enquiry search, so that both agree.
constexpr std::string_view kCountSearchEnquiries = R"sql(-- name: CountSearchEnquiries :one
SELECT COUNT(*) FROM (
SELECT 1
FROM enquiries e
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
WHERE e.archived = 0
AND (
    e.title LIKE CONCAT('%', ?, '%') OR
    c.name LIKE CONCAT('%', ?, '%') OR
    CONCAT(contact.first_name, ' ', contact.last_name) LIKE CONCAT('%', ?, '%')
)
LIMIT 10001) found
)sql";

// Unlike enquiries and documents, customers, products and purchase orders are counted from their
// tables on every call.
constexpr std::string_view kCountCustomers = R"sql(-- name: CountCustomers :one
SELECT COUNT(*) FROM customers
)sql";

// The text binds twice, for name and for trading_name. E.g. 12,000 matching customers still give
// 10,001.
constexpr std::string_view kCountSearchCustomers = R"sql(-- name: CountSearchCustomers :one
SELECT COUNT(*) FROM (
SELECT 1 FROM customers
WHERE name LIKE CONCAT('%', ?, '%')
   OR trading_name LIKE CONCAT('%', ?, '%')
LIMIT 10001) found
)sql";

// Sums every documents row of list_totals, one per part. With no rows SUM is NULL, which COALESCE
// turns into 0. CAST AS SIGNED turns MySQL's decimal SUM into an integer.
constexpr std::string_view kCountDocuments = R"sql(-- name: CountDocuments :one
SELECT CAST(COALESCE(SUM(total), 0) AS SIGNED) FROM list_totals WHERE list = 'documents'
)sql";

// part <> '' makes an empty type give 0 even if a row is stored under an empty part. An unknown
// type also gives 0, through COALESCE.
constexpr std::string_view kCountDocumentsByType = R"sql(-- name: CountDocumentsByType :one
SELECT COALESCE((SELECT total FROM list_totals WHERE list = 'documents' AND part = ? AND part <> ''), 0)
)sql";

constexpr std::string_view kCountProducts = R"sql(-- name: CountProducts :one
SELECT COUNT(*) FROM products
)sql";

// Has no LIMIT, unlike the enquiry and customer searches, so the result can exceed kCountBound.
constexpr std::string_view kCountSearchProducts = R"sql(-- name: CountSearchProducts :one
SELECT COUNT(*) FROM products WHERE title LIKE CONCAT('%', ?, '%')
)sql";

constexpr std::string_view kCountPurchaseOrders = R"sql(-- name: CountPurchaseOrders :one
SELECT COUNT(*) FROM purchase_orders
)sql";

// Also has no LIMIT, so the result can exceed kCountBound.
constexpr std::string_view kCountSearchPurchaseOrders = R"sql(-- name: CountSearchPurchaseOrders :one
SELECT COUNT(*) FROM purchase_orders WHERE title LIKE CONCAT('%', ?, '%')
)sql";

}  // namespace

// A part with no list_totals row yields 0 through COALESCE instead of returning no row.
Result<int32_t> ListCounts::CountEnquiries(const Context& ctx, bool archived) const {
  // The part is the archived flag as text, as the triggers store it.
  std::string part = archived ? "1" : "0";
  return runner::OneValue<int32_t>(*db_, ctx, kCountEnquiries, runner::Args(part));
}

// The text binds three times, once for each arm of the search's OR.
Result<int32_t> ListCounts::CountSearchEnquiries(const Context& ctx, std::string_view text) const {
  std::string t(text);
  return runner::OneValue<int32_t>(*db_, ctx, kCountSearchEnquiries, runner::Args(t, t, t));
}

Result<int32_t> ListCounts::CountCustomers(const Context& ctx) const {
  return runner::OneValue<int32_t>(*db_, ctx, kCountCustomers, {});
}

Result<int32_t> ListCounts::CountSearchCustomers(const Context& ctx, std::string_view text) const {
  std::string t(text);
  return runner::OneValue<int32_t>(*db_, ctx, kCountSearchCustomers, runner::Args(t, t));
}

Result<int32_t> ListCounts::CountDocuments(const Context& ctx) const {
  return runner::OneValue<int32_t>(*db_, ctx, kCountDocuments, {});
}

Result<int32_t> ListCounts::CountDocumentsByType(const Context& ctx, std::string_view type) const {
  std::string t(type);
  return runner::OneValue<int32_t>(*db_, ctx, kCountDocumentsByType, runner::Args(t));
}

Result<int32_t> ListCounts::CountProducts(const Context& ctx) const {
  return runner::OneValue<int32_t>(*db_, ctx, kCountProducts, {});
}

Result<int32_t> ListCounts::CountSearchProducts(const Context& ctx, std::string_view text) const {
  std::string t(text);
  return runner::OneValue<int32_t>(*db_, ctx, kCountSearchProducts, runner::Args(t));
}

Result<int32_t> ListCounts::CountPurchaseOrders(const Context& ctx) const {
  return runner::OneValue<int32_t>(*db_, ctx, kCountPurchaseOrders, {});
}

Result<int32_t> ListCounts::CountSearchPurchaseOrders(const Context& ctx, std::string_view text) const {
  std::string t(text);
  return runner::OneValue<int32_t>(*db_, ctx, kCountSearchPurchaseOrders, runner::Args(t));
}

}  // namespace kez

/*
 * Runs the picker searches as fixed statements with the typed text bound at every placeholder that
 * compares it and the limit bound last. Rows match on any substring and are sorted first by a CASE
 * rank, then by title or name, then by id so that equal names keep one order.
 */
#include "db/statements/picker_searches.h"

#include <string>

#include "db/statements/runner.h"

namespace kez {
namespace {

// The text is bound once per place it is compared; LIKE patterns escape
// nothing, so a "%" typed matches anything, as in the other searches.
constexpr std::string_view kPickProducts = R"sql(-- name: PickProducts :many
SELECT p.id, p.principle_id, p.product_category_id, p.title, p.description, p.model_number, p.model_number_format, p.notes, p.stock, p.item_code, p.item_description
FROM products p
LEFT JOIN principles pr ON pr.id = p.principle_id
WHERE p.title LIKE CONCAT('%', ?, '%')
   OR p.model_number LIKE CONCAT('%', ?, '%')
   OR p.item_code LIKE CONCAT('%', ?, '%')
   OR pr.short_name = ?
   OR CAST(pr.code AS CHAR) = ?
ORDER BY CASE
           WHEN p.model_number = ? OR p.item_code = ? OR p.title = ? THEN 0
           WHEN p.model_number LIKE CONCAT(?, '%') OR p.item_code LIKE CONCAT(?, '%') OR p.title LIKE CONCAT(?, '%') THEN 1
           WHEN pr.short_name = ? OR CAST(pr.code AS CHAR) = ? THEN 2
           ELSE 3
         END,
         p.title, p.id
LIMIT ?
)sql";

// Rank 2 asks for a word of the name, not of the trading name, that starts with the text: for
// "Smith", "Jo Smith" ranks 2 but "JoSmith" ranks 3.
constexpr std::string_view kPickCustomers = R"sql(-- name: PickCustomers :many
SELECT id, name, trading_name, abn, created, notes, discount_pricing_policies, payment_terms, customer_category_id, url, country_id
FROM customers
WHERE name LIKE CONCAT('%', ?, '%') OR trading_name LIKE CONCAT('%', ?, '%')
ORDER BY CASE
           WHEN name = ? OR trading_name = ? THEN 0
           WHEN name LIKE CONCAT(?, '%') OR trading_name LIKE CONCAT(?, '%') THEN 1
           WHEN name LIKE CONCAT('% ', ?, '%') THEN 2
           ELSE 3
         END,
         name, id
LIMIT ?
)sql";

}  // namespace

Result<std::vector<Product>> PickerSearches::Products(const Context& ctx, std::string_view text,
                                                      int32_t limit) const {
  // One owned copy of the text serves every text placeholder.
  std::string t(text);
  // Thirteen texts fill, in order, three LIKEs and two equalities in WHERE, three exact tests,
  // three prefix tests and two principle tests in the ranking; a placeholder added to the
  // statement needs an argument added at the same position.
  return runner::Many<Product>(*db_, ctx, kPickProducts,
                               runner::Args(t, t, t, t, t, t, t, t, t, t, t, t, t, limit));
}

Result<std::vector<Customer>> PickerSearches::Customers(const Context& ctx, std::string_view text,
                                                        int32_t limit) const {
  std::string t(text);
  // Seven texts: two in WHERE, two exact tests, two prefix tests and the one word-start test, then
  // the limit.
  return runner::Many<Customer>(*db_, ctx, kPickCustomers, runner::Args(t, t, t, t, t, t, t, limit));
}

}  // namespace kez

// The statements on line items of documents: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// `option` is quoted because OPTION is a reserved word in MySQL. Nineteen placeholders are bound
// from CreateLineItemParams. Prices are written both as text (unit_price_string,
// gross_price_string) and as numbers, each as given; neither is derived from the other here.
constexpr std::string_view kCreateLineItem = R"sql(-- name: CreateLineItem :execresult
INSERT INTO line_items (
    item_number, `option`, quantity, title, description, 
    document_id, product_id, has_text_prices, has_price,
    unit_price_string, gross_price_string, costing_id,
    gross_unit_price, net_unit_price, discount_percent,
    discount_amount_unit, discount_amount_total, 
    gross_price, net_price
) VALUES (
    ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?
)
)sql";

// LIMIT 1 caps the read at one row even though the id alone selects it.
constexpr std::string_view kGetLineItem = R"sql(-- name: GetLineItem :one
SELECT id, item_number, `option`, quantity, title, description, document_id, product_id, has_text_prices, has_price, unit_price_string, gross_price_string, costing_id, gross_unit_price, net_unit_price, discount_percent, discount_amount_unit, discount_amount_total, gross_price, net_price FROM line_items
WHERE id = ? LIMIT 1
)sql";

// The LEFT JOIN keeps items whose product_id is NULL or points at no product; their product_title
// and model_number are then NULL. Items come back in item_number order.
constexpr std::string_view kGetLineItemsTable = R"sql(-- name: GetLineItemsTable :many
SELECT li.id, li.item_number, li.`option`, li.quantity, li.title, li.description, li.document_id, li.product_id, li.has_text_prices, li.has_price, li.unit_price_string, li.gross_price_string, li.costing_id, li.gross_unit_price, li.net_unit_price, li.discount_percent, li.discount_amount_unit, li.discount_amount_total, li.gross_price, li.net_price, p.title as product_title, p.model_number
FROM line_items li
LEFT JOIN products p ON li.product_id = p.id
WHERE li.document_id = ?
ORDER BY li.item_number ASC
)sql";

// COALESCE makes a document with no items give 0 rather than NULL. The next number is then max
// plus one, e.g. items numbered 1 to 3 give 3, so the next is 4, and an empty document gives 1.
constexpr std::string_view kGetMaxItemNumber = R"sql(-- name: GetMaxItemNumber :one
SELECT COALESCE(MAX(item_number), 0) as max_item_number 
FROM line_items 
WHERE document_id = ?
)sql";

// Reads items of every document, ordered by item_number only, so items of different documents
// interleave. The params bind limit then offset.
constexpr std::string_view kListLineItems = R"sql(-- name: ListLineItems :many
SELECT id, item_number, `option`, quantity, title, description, document_id, product_id, has_text_prices, has_price, unit_price_string, gross_price_string, costing_id, gross_unit_price, net_unit_price, discount_percent, discount_amount_unit, discount_amount_total, gross_price, net_price FROM line_items
ORDER BY item_number ASC
LIMIT ? OFFSET ?
)sql";

// The same rows and order as GetLineItemsTable, without the product columns.
constexpr std::string_view kListLineItemsByDocument = R"sql(-- name: ListLineItemsByDocument :many
SELECT id, item_number, `option`, quantity, title, description, document_id, product_id, has_text_prices, has_price, unit_price_string, gross_price_string, costing_id, gross_unit_price, net_unit_price, discount_percent, discount_amount_unit, discount_amount_total, gross_price, net_price FROM line_items
WHERE document_id = ?
ORDER BY item_number ASC
)sql";

// All nineteen columns are overwritten, including document_id, so an update can move an item to
// another document. The id binds last.
constexpr std::string_view kUpdateLineItem = R"sql(-- name: UpdateLineItem :exec
UPDATE line_items
SET item_number = ?,
    `option` = ?,
    quantity = ?,
    title = ?,
    description = ?,
    document_id = ?,
    product_id = ?,
    has_text_prices = ?,
    has_price = ?,
    unit_price_string = ?,
    gross_price_string = ?,
    costing_id = ?,
    gross_unit_price = ?,
    net_unit_price = ?,
    discount_percent = ?,
    discount_amount_unit = ?,
    discount_amount_total = ?,
    gross_price = ?,
    net_price = ?
WHERE id = ?
)sql";

// The remaining items keep their item_number, so a deletion can leave a gap; GetMaxItemNumber
// still reports the highest number left.
constexpr std::string_view kDeleteLineItem = R"sql(-- name: DeleteLineItem :exec
DELETE FROM line_items
WHERE id = ?
)sql";

}  // namespace

Result<ExecResult> Queries::CreateLineItem(const Context& ctx, const CreateLineItemParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreateLineItem, runner::RefsOf(arg));
}

Result<LineItem> Queries::GetLineItem(const Context& ctx, int32_t id) const {
  return runner::One<LineItem>(*db_, ctx, kGetLineItem, runner::Args(id));
}

Result<std::vector<GetLineItemsTableRow>> Queries::GetLineItemsTable(const Context& ctx,
                                                                     int32_t document_id) const {
  return runner::Many<GetLineItemsTableRow>(*db_, ctx, kGetLineItemsTable, runner::Args(document_id));
}

// The single column is read as a RawValue, leaving its conversion to the caller.
Result<RawValue> Queries::GetMaxItemNumber(const Context& ctx, int32_t document_id) const {
  return runner::OneValue<RawValue>(*db_, ctx, kGetMaxItemNumber, runner::Args(document_id));
}

Result<std::vector<LineItem>> Queries::ListLineItems(const Context& ctx,
                                                     const ListLineItemsParams& arg) const {
  return runner::Many<LineItem>(*db_, ctx, kListLineItems, runner::RefsOf(arg));
}

Result<std::vector<LineItem>> Queries::ListLineItemsByDocument(const Context& ctx,
                                                               int32_t document_id) const {
  return runner::Many<LineItem>(*db_, ctx, kListLineItemsByDocument, runner::Args(document_id));
}

Error Queries::UpdateLineItem(const Context& ctx, const UpdateLineItemParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateLineItem, runner::RefsOf(arg));
}

Error Queries::DeleteLineItem(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kDeleteLineItem, runner::Args(id));
}

}  // namespace kez

// The statements on purchase orders: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// The sixteen placeholders are positional, so the values bound must follow this column list:
// issue_date first, parent_purchase_order_id last.
constexpr std::string_view kCreatePurchaseOrder = R"sql(-- name: CreatePurchaseOrder :execresult
INSERT INTO purchase_orders (
    issue_date, dispatch_date, date_arrived, title,
    principle_id, principle_reference, document_id,
    currency_id, ordered_from, description, dispatch_by,
    deliver_to, shipping_instructions, jobs_text,
    freight_forwarder_text, parent_purchase_order_id
) VALUES (
    ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?
)
)sql";

// The seventeen columns are selected in a fixed order, with id first, and each row is read into a
// PurchaseOrder.
constexpr std::string_view kGetPurchaseOrder = R"sql(-- name: GetPurchaseOrder :one
SELECT id, issue_date, dispatch_date, date_arrived, title, principle_id, principle_reference, document_id, currency_id, ordered_from, description, dispatch_by, deliver_to, shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id FROM purchase_orders
WHERE id = ? LIMIT 1
)sql";

// LIMIT 1 with no ORDER BY means that, if several orders share a document_id, the statement does
// not fix which one comes back.
constexpr std::string_view kGetPurchaseOrderByDocumentID = R"sql(-- name: GetPurchaseOrderByDocumentID :one
SELECT id, issue_date, dispatch_date, date_arrived, title, principle_id, principle_reference, document_id, currency_id, ordered_from, description, dispatch_by, deliver_to, shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id FROM purchase_orders
WHERE document_id = ?
LIMIT 1
)sql";

// Newest issue date first. The first placeholder is the page size and the second the number of
// rows to skip, so 20 and 40 give the third page of 20.
constexpr std::string_view kListPurchaseOrders = R"sql(-- name: ListPurchaseOrders :many
SELECT id, issue_date, dispatch_date, date_arrived, title, principle_id, principle_reference, document_id, currency_id, ordered_from, description, dispatch_by, deliver_to, shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id FROM purchase_orders
ORDER BY issue_date DESC
LIMIT ? OFFSET ?
)sql";

// CONCAT wraps the text in % on both sides, so it matches anywhere in the title. Any % or _ inside
// the text still acts as a LIKE wildcard. There are three placeholders in order: the text, then
// the limit, then the offset.
constexpr std::string_view kSearchPurchaseOrdersByTitle = R"sql(-- name: SearchPurchaseOrdersByTitle :many
SELECT id, issue_date, dispatch_date, date_arrived, title, principle_id, principle_reference, document_id, currency_id, ordered_from, description, dispatch_by, deliver_to, shipping_instructions, jobs_text, freight_forwarder_text, parent_purchase_order_id FROM purchase_orders
WHERE title LIKE CONCAT('%', ?, '%')
ORDER BY issue_date DESC
LIMIT ? OFFSET ?
)sql";

// The sixteen SET values come first and id last, seventeen placeholders in all. Every column is
// overwritten, so a caller must pass the current value of any field it does not mean to change.
constexpr std::string_view kUpdatePurchaseOrder = R"sql(-- name: UpdatePurchaseOrder :exec
UPDATE purchase_orders
SET issue_date = ?,
    dispatch_date = ?,
    date_arrived = ?,
    title = ?,
    principle_id = ?,
    principle_reference = ?,
    document_id = ?,
    currency_id = ?,
    ordered_from = ?,
    description = ?,
    dispatch_by = ?,
    deliver_to = ?,
    shipping_instructions = ?,
    jobs_text = ?,
    freight_forwarder_text = ?,
    parent_purchase_order_id = ?
WHERE id = ?
)sql";

// The row is removed outright, unlike attachments, which are only archived.
constexpr std::string_view kDeletePurchaseOrder = R"sql(-- name: DeletePurchaseOrder :exec
DELETE FROM purchase_orders
WHERE id = ?
)sql";

}  // namespace

// Returns the driver's ExecResult for the insert rather than the new row, so a caller that needs
// the row must read it back.
Result<ExecResult> Queries::CreatePurchaseOrder(const Context& ctx,
                                                const CreatePurchaseOrderParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreatePurchaseOrder, runner::RefsOf(arg));
}

// The id is the statement's only argument.
Result<PurchaseOrder> Queries::GetPurchaseOrder(const Context& ctx, int32_t id) const {
  return runner::One<PurchaseOrder>(*db_, ctx, kGetPurchaseOrder, runner::Args(id));
}

Result<PurchaseOrder> Queries::GetPurchaseOrderByDocumentID(const Context& ctx, int32_t document_id) const {
  return runner::One<PurchaseOrder>(*db_, ctx, kGetPurchaseOrderByDocumentID, runner::Args(document_id));
}

// The params supply the limit and offset in that order, matching the statement's two trailing
// placeholders.
Result<std::vector<PurchaseOrder>> Queries::ListPurchaseOrders(const Context& ctx,
                                                               const ListPurchaseOrdersParams& arg) const {
  return runner::Many<PurchaseOrder>(*db_, ctx, kListPurchaseOrders, runner::RefsOf(arg));
}

Result<std::vector<PurchaseOrder>> Queries::SearchPurchaseOrdersByTitle(
    const Context& ctx, const SearchPurchaseOrdersByTitleParams& arg) const {
  // The params must yield the search text before the limit and offset, matching the placeholder
  // order.
  return runner::Many<PurchaseOrder>(*db_, ctx, kSearchPurchaseOrdersByTitle, runner::RefsOf(arg));
}

Error Queries::UpdatePurchaseOrder(const Context& ctx, const UpdatePurchaseOrderParams& arg) const {
  // Only an Error comes back. Nothing here reports how many rows the update touched.
  return runner::Exec(*db_, ctx, kUpdatePurchaseOrder, runner::RefsOf(arg));
}

Error Queries::DeletePurchaseOrder(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kDeletePurchaseOrder, runner::Args(id));
}

}  // namespace kez

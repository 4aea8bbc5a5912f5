/*
 * Builds the customer, product and purchase-order list queries from fixed SQL pieces. Each view's
 * condition function turns the filled-in fields of its view into conditions with bound values,
 * plus an ORDER BY picked from a fixed sort table. Page then appends LIMIT and OFFSET and reads
 * rows, while Count wraps the same FROM and conditions in SELECT COUNT(*). Every public method
 * builds a fresh ViewCondition, so a page and its count get the same conditions and arguments.
 * CustomerCondition and kCustomerViewFrom sit outside the unnamed namespace because the customer
 * export reuses them.
 */
#include "db/statements/record_list_views.h"

#include <array>
#include <string_view>
#include <utility>

#include "db/statements/list_views.h"
#include "db/statements/runner.h"

namespace kez {

// The text ends in a newline so the condition text appended after it starts on a fresh line. The
// LEFT JOIN keeps customers whose country is missing.
const std::string_view kCustomerViewFrom = R"sql(FROM customers c
LEFT JOIN countries co ON co.id = c.country_id
)sql";

namespace {

// country_name comes from the join and is null when country_id matches no country.
constexpr std::string_view kCustomerViewSelect = R"sql(-- name: CustomerView :many
SELECT c.id, c.name, c.trading_name, c.abn, c.created, c.notes, c.discount_pricing_policies, c.payment_terms,
       c.customer_category_id, c.url, c.country_id, co.name AS country_name
)sql";

// A product whose principle row is missing still appears, with principle_name and
// principle_short_name null.
constexpr std::string_view kProductFrom = R"sql(FROM products p
LEFT JOIN principles pr ON pr.id = p.principle_id
)sql";

constexpr std::string_view kProductViewSelect = R"sql(-- name: ProductView :many
SELECT p.id, p.principle_id, p.product_category_id, p.title, p.description, p.model_number, p.model_number_format,
       p.notes, p.stock, p.item_code, p.item_description, pr.name AS principle_name,
       pr.short_name AS principle_short_name
)sql";

constexpr std::string_view kPurchaseOrderFrom = R"sql(FROM purchase_orders po
LEFT JOIN principles pr ON pr.id = po.principle_id
)sql";

// A date that was never set is stored as the zero date, below every real one.
constexpr std::string_view kArrived = "po.date_arrived > '1000-01-01'";
// Both tests treat the stored zero date as unset, because it compares below the boundary while
// every real date is above it.
constexpr std::string_view kDispatched = "po.dispatch_date > '1000-01-01'";

// The CASE tests arrival first, so an order with both dates set reads 'Arrived'. It uses the same
// boundary as kArrived and kDispatched, written out inline.
constexpr std::string_view kPurchaseOrderViewSelect = R"sql(-- name: PurchaseOrderView :many
SELECT po.id, po.issue_date, po.dispatch_date, po.date_arrived, po.title, po.principle_id, po.principle_reference,
       po.document_id, po.currency_id, po.ordered_from, po.description, po.dispatch_by, po.deliver_to,
       po.shipping_instructions, po.jobs_text, po.freight_forwarder_text, po.parent_purchase_order_id,
       pr.name AS principle_name, pr.short_name AS principle_short_name,
       CASE WHEN po.date_arrived > '1000-01-01' THEN 'Arrived'
            WHEN po.dispatch_date > '1000-01-01' THEN 'Dispatched'
            ELSE 'Open' END AS delivery_status
)sql";

// Maps a sort key from the request to a column expression. Only the column text ever enters the
// SQL, so a request can choose only among the listed expressions.
struct SortColumn {
  std::string_view key;
  std::string_view column;
};

// The country key sorts on the joined country name, not on the id.
constexpr std::array<SortColumn, 5> kCustomerSorts{{{"name", "c.name"},
                                                    {"trading", "c.trading_name"},
                                                    {"abn", "c.abn"},
                                                    {"country", "co.name"},
                                                    {"created", "c.created"}}};
// The principle key sorts by short name, falling back to the full name where the short name is
// null.
constexpr std::array<SortColumn, 5> kProductSorts{{{"title", "p.title"},
                                                   {"code", "p.item_code"},
                                                   {"model", "p.model_number"},
                                                   {"principle", "COALESCE(pr.short_name, pr.name)"},
                                                   {"stock", "p.stock"}}};
// MySQL comparisons yield 1 or 0, so the status sum is 0 when neither date is set, 1 when one is,
// and 2 when both are. Ascending order therefore puts open orders first.
constexpr std::array<SortColumn, 5> kPurchaseOrderSorts{
    {{"title", "po.title"},
     {"principle", "COALESCE(pr.short_name, pr.name)"},
     {"reference", "po.principle_reference"},
     {"issued", "po.issue_date"},
     {"status", "(po.date_arrived > '1000-01-01') + (po.dispatch_date > '1000-01-01')"}}};

// "ORDER BY column DIR, id DIR": the id settles ties, so pages neither share
// nor skip rows when many rows hold the same value.
template <size_t N>
std::string OrderBy(const std::array<SortColumn, N>& sorts, std::string_view key, bool descending,
                    std::string_view id, std::string_view fallback) {
  // The same direction applies to the id tie-breaker, so ties keep a stable order in both
  // directions.
  const std::string_view dir = descending ? " DESC" : " ASC";
  for (const SortColumn& s : sorts) {
    if (s.key != key) continue;
    // For example, key "abn" with descending true gives "ORDER BY c.abn DESC, c.id DESC\n".
    return "ORDER BY " + std::string(s.column) + std::string(dir) + ", " + std::string(id) +
           std::string(dir) + "\n";
  }
  // An empty or unknown key returns the fallback unchanged, and descending is then ignored.
  return std::string(fallback);
}

void AddDates(std::string_view column, const std::string& from, const std::string& to, ViewCondition* out) {
  if (!from.empty()) {
    // Each Add is paired with its BindText in the same order, which keeps the bound values in step
    // with the placeholders.
    out->Add(std::string(column) + " >= ?");
    out->BindText(from);
  }
  if (!to.empty()) {
    // Comparing below the next day includes rows at any time on the "to" day, even when the column
    // holds a time.
    out->Add(std::string(column) + " < DATE_ADD(?, INTERVAL 1 DAY)");
    out->BindText(to);
  }
}

// "(a LIKE %?% OR b LIKE %?% ...)" over `columns`, the text bound once for each.
template <size_t N>
void AddWords(const std::array<std::string_view, N>& columns, const std::string& text, ViewCondition* out) {
  // An empty search adds neither a condition nor any bound value.
  if (text.empty()) return;
  std::string sql = "(";
  for (size_t i = 0; i < N; ++i) {
    // Each column adds one placeholder, so the text is bound once per column: twice for customers,
    // three times for products.
    sql.append(i ? " OR " : "").append(columns[i]).append(" LIKE CONCAT('%', ?, '%')");
    out->BindText(text);
  }
  // The brackets keep the ORs together as a single condition alongside the others.
  out->Add(sql + ")");
}

void AddId(std::string_view sql_condition, int32_t id, ViewCondition* out) {
  // Zero means no filter, so no list can be narrowed to an id of 0.
  if (id == 0) return;
  out->Add(sql_condition);
  out->BindNumber(id);
}

void ProductCondition(const ProductView& view, ViewCondition* out) {
  AddWords(std::array<std::string_view, 3>{"p.title", "p.model_number", "p.item_code"}, view.search, out);
  AddId("p.principle_id = ?", view.principle_id, out);
  // Any stock value other than "yes" or "no" adds no condition.
  if (view.stock == "yes") out->Add("p.stock <> 0");
  if (view.stock == "no") out->Add("p.stock = 0");
  out->order = OrderBy(kProductSorts, view.sort, view.descending, "p.id", "ORDER BY p.title, p.id\n");
}

void PurchaseOrderCondition(const PurchaseOrderView& view, ViewCondition* out) {
  AddWords(std::array<std::string_view, 3>{"po.title", "po.principle_reference", "po.ordered_from"},
           view.search, out);
  AddId("po.principle_id = ?", view.principle_id, out);
  // The three statuses exclude one another: dispatched leaves out arrived orders, and open leaves
  // out both. Any other status value adds no condition.
  if (view.status == "arrived") out->Add(kArrived);
  if (view.status == "dispatched") out->Add(std::string(kDispatched) + " AND NOT " + std::string(kArrived));
  if (view.status == "open")
    out->Add("NOT " + std::string(kDispatched) + " AND NOT " + std::string(kArrived));
  // The dates filter on issue_date, using the same inclusive-day rule as the customers' created
  // date.
  AddDates("po.issue_date", view.from, view.to, out);
  out->order = OrderBy(kPurchaseOrderSorts, view.sort, view.descending, "po.id",
                       "ORDER BY po.issue_date DESC, po.id DESC\n");
}

// One page of a view: its columns, tables, conditions, order and window.
template <class Row>
Result<std::vector<Row>> Page(DBTX& db, const Context& ctx, std::string_view select, std::string_view from,
                              ViewCondition& c, int32_t limit, int32_t offset) {
  // The limit and offset are bound last because LIMIT ? OFFSET ? are the last placeholders, after
  // every condition's placeholders. Page therefore changes c, and callers build it fresh for each
  // call.
  c.BindNumber(limit);
  c.BindNumber(offset);
  // c.order always ends in a newline, so LIMIT starts on its own line.
  std::string query = std::string(select) + std::string(from) + c.where + c.order + "LIMIT ? OFFSET ?\n";
  return runner::Many<Row>(db, ctx, query, c.args);
}

// Takes c as const and adds no order or window, so the count covers every row the conditions
// match, across all pages.
Result<int32_t> Count(DBTX& db, const Context& ctx, std::string_view name, std::string_view from,
                      const ViewCondition& c) {
  std::string query =
      "-- name: " + std::string(name) + " :one\nSELECT COUNT(*)\n" + std::string(from) + c.where;
  // COUNT(*) returns a single value, which is read back as an int32_t.
  return runner::OneValue<int32_t>(db, ctx, query, c.args);
}

}  // namespace

// Shared with the customer export, so the list, its count and its file apply identical conditions
// and order.
void CustomerCondition(const CustomerView& view, ViewCondition* out) {
  AddWords(std::array<std::string_view, 2>{"c.name", "c.trading_name"}, view.search, out);
  AddId("c.country_id = ?", view.country_id, out);
  AddDates("c.created", view.from, view.to, out);
  out->order = OrderBy(kCustomerSorts, view.sort, view.descending, "c.id", "ORDER BY c.name, c.id\n");
}

Result<std::vector<CustomerListRow>> RecordListViews::Customers(const Context& ctx, const CustomerView& view,
                                                                int32_t limit, int32_t offset) const {
  ViewCondition c;
  CustomerCondition(view, &c);
  return Page<CustomerListRow>(*db_, ctx, kCustomerViewSelect, kCustomerViewFrom, c, limit, offset);
}

Result<int32_t> RecordListViews::CountCustomers(const Context& ctx, const CustomerView& view) const {
  ViewCondition c;
  CustomerCondition(view, &c);
  return Count(*db_, ctx, "CountCustomerView", kCustomerViewFrom, c);
}

Result<std::vector<ProductListRow>> RecordListViews::Products(const Context& ctx, const ProductView& view,
                                                              int32_t limit, int32_t offset) const {
  ViewCondition c;
  ProductCondition(view, &c);
  return Page<ProductListRow>(*db_, ctx, kProductViewSelect, kProductFrom, c, limit, offset);
}

Result<int32_t> RecordListViews::CountProducts(const Context& ctx, const ProductView& view) const {
  ViewCondition c;
  ProductCondition(view, &c);
  return Count(*db_, ctx, "CountProductView", kProductFrom, c);
}

Result<std::vector<PurchaseOrderListRow>> RecordListViews::PurchaseOrders(const Context& ctx,
                                                                          const PurchaseOrderView& view,
                                                                          int32_t limit,
                                                                          int32_t offset) const {
  ViewCondition c;
  PurchaseOrderCondition(view, &c);
  return Page<PurchaseOrderListRow>(*db_, ctx, kPurchaseOrderViewSelect, kPurchaseOrderFrom, c, limit,
                                    offset);
}

Result<int32_t> RecordListViews::CountPurchaseOrders(const Context& ctx,
                                                     const PurchaseOrderView& view) const {
  ViewCondition c;
  PurchaseOrderCondition(view, &c);
  return Count(*db_, ctx, "CountPurchaseOrderView", kPurchaseOrderFrom, c);
}

}  // namespace kez

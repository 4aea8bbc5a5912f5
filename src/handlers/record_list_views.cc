/*
 * Turns the list pages' query strings into view structs for the customer, product and
 * purchase-order lists, then answers with the matching table block, filter bar, row count or
 * customer CSV. A parameter that cannot be read becomes "" or 0, which the view treats as no
 * condition. Rows, Filters and Count branch on the list name and answer 404 for any other name.
 * Rows asks for one row more than a page holds and passes the page size along, so the extra row
 * can show whether another page follows. Count builds its view with the same readers as Rows, so a
 * total and its rows describe the same filter.
 */
#include "handlers/record_list_views.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/integers.h"
#include "handlers/list_tools.h"
#include "handlers/page_data.h"
#include "handlers/reply.h"
#include "http/form.h"

namespace kez {
namespace {

using templates::Map;
using templates::RecordsValue;

// Rows per page, as the list pages' pagers count them.
constexpr int32_t kCustomerPageSize = 20;
// The same constant is passed to the query's limit and offset and to WriteRows, so the pager
// counts pages the way the query cut them. Customer pages hold 20 rows and the other two hold 25.
constexpr int32_t kProductPageSize = 25;
constexpr int32_t kPurchaseOrderPageSize = 25;

// "YYYY-MM-DD" with digits where digits belong; anything else is no date.
std::string ReadDate(const http::Request& req, std::string_view key) {
  std::string v = http::QueryValue(req, key);
  // Only the shape is checked. A value such as "9999-99-99" passes, because month and day are not
  // range-checked.
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return "";
  // Positions 4 and 7 are left out because they hold the dashes that were checked above.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (v[i] < '0' || v[i] > '9') return "";
  }
  return v;
}

int32_t ReadId(const http::Request& req, std::string_view key) {
  std::optional<int32_t> id = ParseInt32Saturating(http::QueryValue(req, key));
  // Zero, a negative number or text that is not a number all give 0, which means no filter. For
  // example, principle=-3 lists every principle's rows.
  return id && *id > 0 ? *id : 0;
}

// The value when it is one of `allowed`, else "" (no condition).
std::string ReadChoice(const http::Request& req, std::string_view key,
                       std::initializer_list<std::string_view> allowed) {
  std::string v = http::QueryValue(req, key);
  for (std::string_view a : allowed) {
    // The match is exact and case-sensitive, so stock=Yes is dropped just as stock=maybe is.
    if (v == a) return v;
  }
  return "";
}

template <class Row>
void WriteRows(http::ResponseWriter& w, const TemplateManager& tmpl, Result<std::vector<Row>> result,
               std::string_view key, std::string_view fragment, int32_t page, int32_t page_size) {
  if (!result.error.ok()) return WriteError(w, 500, result.error.message());
  Map data;
  SetPagedRows(data, std::string(key), std::move(result.value), page, page_size);
  // data is a local that outlives the WriteFragment call, so lending it to the template instead of
  // handing it over is enough.
  WriteFragment(w, tmpl, fragment, templates::Value::Borrowed(data));
}

// The search text: "search", or "q" as the product and purchase-order
// addresses spelled it before these lists had filters.
std::string SearchText(const http::Request& req) {
  std::string search = http::QueryValue(req, "search");
  // When both are given, a non-empty "search" wins. "q" is read only when "search" is absent or
  // empty.
  return search.empty() ? http::QueryValue(req, "q") : search;
}

}  // namespace

CustomerView ReadCustomerView(const http::Request& req) {
  CustomerView v;
  // Unlike the product and purchase-order views, customers read only "search" and have no "q"
  // fallback. sort is passed on as written; dir counts as descending only when it is exactly
  // "desc".
  v.search = http::QueryValue(req, "search");
  v.country_id = ReadId(req, "country");
  v.from = ReadDate(req, "from");
  v.to = ReadDate(req, "to");
  v.sort = http::QueryValue(req, "sort");
  v.descending = http::QueryValue(req, "dir") == "desc";
  return v;
}

ProductView ReadProductView(const http::Request& req) {
  ProductView v;
  v.search = SearchText(req);
  v.principle_id = ReadId(req, "principle");
  v.stock = ReadChoice(req, "stock", {"yes", "no"});
  v.sort = http::QueryValue(req, "sort");
  v.descending = http::QueryValue(req, "dir") == "desc";
  return v;
}

PurchaseOrderView ReadPurchaseOrderView(const http::Request& req) {
  PurchaseOrderView v;
  v.search = SearchText(req);
  v.principle_id = ReadId(req, "principle");
  v.status = ReadChoice(req, "status", {"open", "dispatched", "arrived"});
  v.from = ReadDate(req, "from");
  v.to = ReadDate(req, "to");
  v.sort = http::QueryValue(req, "sort");
  v.descending = http::QueryValue(req, "dir") == "desc";
  return v;
}

bool AsksForCustomerView(const http::Request& req) {
  // "search" is not among these keys, so a search alone does not ask for the view. Any non-empty
  // value counts, including one that the readers would later drop, such as from=abc.
  for (std::string_view key : {"country", "from", "to", "sort", "dir"}) {
    if (!http::QueryValue(req, key).empty()) return true;
  }
  return false;
}

void RecordListViewsHandler::Rows(http::Request& req, http::ResponseWriter& w, std::string_view list) {
  const Context& ctx = req.context();
  int32_t page = ReadPageNumber(req);
  if (list == "customers") {
    // The page number read once above sets both the offset here and the pager's page in WriteRows,
    // so the two cannot disagree.
    return WriteRows(w, tmpl_,
                     views_.Customers(ctx, ReadCustomerView(req), kCustomerPageSize + 1,
                                      PageOffset(page, kCustomerPageSize)),
                     "Customers", "customer-list", page, kCustomerPageSize);
  }
  if (list == "products") {
    return WriteRows(
        w, tmpl_,
        views_.Products(ctx, ReadProductView(req), kProductPageSize + 1, PageOffset(page, kProductPageSize)),
        "Products", "product-list", page, kProductPageSize);
  }
  if (list == "purchase-orders") {
    return WriteRows(w, tmpl_,
                     views_.PurchaseOrders(ctx, ReadPurchaseOrderView(req), kPurchaseOrderPageSize + 1,
                                           PageOffset(page, kPurchaseOrderPageSize)),
                     "PurchaseOrders", "purchase-order-list", page, kPurchaseOrderPageSize);
  }
  WriteError(w, 404, "No such list");
}

void RecordListViewsHandler::Filters(http::Request& req, http::ResponseWriter& w, std::string_view list) {
  const Context& ctx = req.context();
  Map data;
  if (list == "customers") {
    auto [countries, err] = queries_.GetAllCountries(ctx);
    if (!err.ok()) return WriteError(w, 500, err.message());
    data.Set("Countries", RecordsValue(std::move(countries)));
    return WriteFragment(w, tmpl_, "customer-filters", templates::Value::Borrowed(data));
  }
  // Rejects any other name before querying. Products and purchase orders both filter by principle,
  // so they share one principle list and differ only in the fragment.
  if (list != "products" && list != "purchase-orders") return WriteError(w, 404, "No such list");
  auto [principles, err] = queries_.GetAllPrinciples(ctx);
  if (!err.ok()) return WriteError(w, 500, err.message());
  data.Set("Principles", RecordsValue(std::move(principles)));
  WriteFragment(w, tmpl_, list == "products" ? "product-filters" : "purchase-order-filters",
                templates::Value::Borrowed(data));
}

void RecordListViewsHandler::Count(http::Request& req, http::ResponseWriter& w, std::string_view list) {
  const Context& ctx = req.context();
  // Each count rebuilds its view from the same request, with the same reader that Rows uses for
  // that list.
  if (list == "customers") return WriteCount(w, views_.CountCustomers(ctx, ReadCustomerView(req)));
  if (list == "products") return WriteCount(w, views_.CountProducts(ctx, ReadProductView(req)));
  if (list == "purchase-orders") {
    return WriteCount(w, views_.CountPurchaseOrders(ctx, ReadPurchaseOrderView(req)));
  }
  WriteError(w, 404, "No such list");
}

void RecordListViewsHandler::ExportCustomers(http::Request& req, http::ResponseWriter& w) {
  // No page or limit is read here, so the file holds every row that the view selects.
  SendCSV(w, "customers-view.csv", views_.CustomerRows(req.context(), ReadCustomerView(req)));
}

}  // namespace kez

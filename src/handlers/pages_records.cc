// The customer, product and purchase-order pages of PageHandler. Only the
// customer lists read the database; the product and purchase-order lists
// start empty and their pages fill them in the browser.
#include <string>
#include <utility>

#include "handlers/ids.h"
#include "handlers/page_data.h"
#include "handlers/pages.h"
#include "handlers/reply.h"
#include "handlers/request_context.h"
#include "handlers/shapes.h"
#include "http/form.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;

namespace {

constexpr RecordTexts kCustomerTexts{"Invalid customer ID", "Customer not found"};
constexpr RecordTexts kProductTexts{"Invalid product ID", "Product not found"};
constexpr RecordTexts kPurchaseOrderTexts{"Invalid purchase order ID", "Purchase order not found"};

Map OneValue(std::string key, templates::Value value) {
  Map data;
  data.Set(std::move(key), std::move(value));
  return data;
}

}  // namespace

void PageHandler::CustomersIndex(http::Request& req, http::ResponseWriter& w) {
  int32_t page = ReadPageNumber(req);
  RequestContext ctx(req);
  auto [rows, err] =
      queries_.ListCustomers(ctx, {kCustomerPageSize + 1, PageOffset(page, kCustomerPageSize)});
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  SetPagedRows(data, "Customers", std::move(rows), page, kCustomerPageSize);
  Render(w, IsPartialRequest(req) ? "customers/table.html" : "customers/index.html", data);
}

void PageHandler::CustomersSearch(http::Request& req, http::ResponseWriter& w) {
  std::string search = http::QueryValue(req, "search");
  int32_t page = ReadPageNumber(req);
  int32_t limit = kCustomerPageSize + 1;
  int32_t offset = PageOffset(page, kCustomerPageSize);
  RequestContext ctx(req);
  auto [rows, err] = search.empty() ? queries_.ListCustomers(ctx, {limit, offset})
                                    : queries_.SearchCustomersByName(ctx, {search, search, limit, offset});
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  SetPagedRows(data, "Customers", std::move(rows), page, kCustomerPageSize);
  w.header().Set("Content-Type", "text/html");
  Render(w, "customers/table.html", data);
}

void PageHandler::CustomersNew(http::Request&, http::ResponseWriter& w) {
  Render(w, "customers/form.html", OneValue("Customer", RecordValue(Customer{})));
}

void PageHandler::CustomersShow(http::Request& req, http::ResponseWriter& w) {
  Map data;
  auto read = [&](const Context& ctx, int32_t id) { return queries_.GetCustomer(ctx, id); };
  if (ReadRecord(req, w, kCustomerTexts, "Customer", data, read)) Render(w, "customers/show.html", data);
}

void PageHandler::CustomersEdit(http::Request& req, http::ResponseWriter& w) {
  Map data;
  auto read = [&](const Context& ctx, int32_t id) { return queries_.GetCustomer(ctx, id); };
  if (ReadRecord(req, w, kCustomerTexts, "Customer", data, read)) Render(w, "customers/form.html", data);
}

void PageHandler::ProductsIndex(http::Request&, http::ResponseWriter& w) {
  Render(w, "products/index.html", OneValue("Products", RecordsValue(std::vector<Product>{})));
}

void PageHandler::ProductsSearch(http::Request&, http::ResponseWriter& w) {
  w.header().Set("Content-Type", "text/html");
  Render(w, "products/table.html", OneValue("Products", RecordsValue(std::vector<Product>{})));
}

void PageHandler::ProductsNew(http::Request&, http::ResponseWriter& w) {
  Render(w, "products/form.html", OneValue("Product", RecordValue(Product{})));
}

void PageHandler::ProductsShow(http::Request& req, http::ResponseWriter& w) {
  Map data;
  auto read = [&](const Context& ctx, int32_t id) { return queries_.GetProduct(ctx, id); };
  if (ReadRecord(req, w, kProductTexts, "Product", data, read)) Render(w, "products/show.html", data);
}

void PageHandler::ProductsEdit(http::Request& req, http::ResponseWriter& w) {
  Map data;
  auto read = [&](const Context& ctx, int32_t id) { return queries_.GetProduct(ctx, id); };
  if (ReadRecord(req, w, kProductTexts, "Product", data, read)) Render(w, "products/form.html", data);
}

void PageHandler::PurchaseOrdersIndex(http::Request&, http::ResponseWriter& w) {
  Render(w, "purchase-orders/index.html",
         OneValue("PurchaseOrders", RecordsValue(std::vector<PurchaseOrder>{})));
}

void PageHandler::PurchaseOrdersSearch(http::Request&, http::ResponseWriter& w) {
  w.header().Set("Content-Type", "text/html");
  Render(w, "purchase-orders/table.html",
         OneValue("PurchaseOrders", RecordsValue(std::vector<PurchaseOrder>{})));
}

void PageHandler::PurchaseOrdersNew(http::Request&, http::ResponseWriter& w) {
  Render(w, "purchase-orders/form.html", OneValue("PurchaseOrder", RecordValue(PurchaseOrder{})));
}

void PageHandler::PurchaseOrdersShow(http::Request& req, http::ResponseWriter& w) {
  Map data;
  auto read = [&](const Context& ctx, int32_t id) { return queries_.GetPurchaseOrder(ctx, id); };
  if (ReadRecord(req, w, kPurchaseOrderTexts, "PurchaseOrder", data, read)) {
    Render(w, "purchase-orders/show.html", data);
  }
}

void PageHandler::PurchaseOrdersEdit(http::Request& req, http::ResponseWriter& w) {
  Map data;
  auto read = [&](const Context& ctx, int32_t id) { return queries_.GetPurchaseOrder(ctx, id); };
  if (ReadRecord(req, w, kPurchaseOrderTexts, "PurchaseOrder", data, read)) {
    Render(w, "purchase-orders/form.html", data);
  }
}

}  // namespace kez

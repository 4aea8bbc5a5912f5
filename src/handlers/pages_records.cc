// The customer, product and purchase-order pages of PageHandler. Only the
// customer lists read the database; the product and purchase-order lists
// start empty and their pages fill them in the browser.
#include <string>
#include <utility>

#include "core/integers.h"
#include "handlers/page_data.h"
#include "handlers/pages.h"
#include "handlers/reply.h"
#include "handlers/shapes.h"
#include "http/form.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;

namespace {

// First text is the 400 for a bad id, second the 404 for a failed read, used by RenderRecord and
// RenderEdit.
constexpr RecordTexts kCustomerTexts{"Invalid customer ID", "Customer not found"};
constexpr RecordTexts kProductTexts{"Invalid product ID", "Product not found"};
constexpr RecordTexts kPurchaseOrderTexts{"Invalid purchase order ID", "Purchase order not found"};

// A page map holding a single named value, for the pages that need only one.
Map OneValue(std::string key, templates::Value value) {
  Map data;
  data.Set(std::move(key), std::move(value));
  return data;
}

}  // namespace

// Asks for 21 rows at offset (page - 1) * 20: page 3 reads from offset 40, and a 21st row sets
// HasMore.
void PageHandler::CustomersIndex(http::Request& req, http::ResponseWriter& w) {
  int32_t page = ReadPageNumber(req);
  const Context& ctx = req.context();
  auto [rows, err] =
      queries_.ListCustomers(ctx, {kCustomerPageSize + 1, PageOffset(page, kCustomerPageSize)});
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  SetPagedRows(data, "Customers", std::move(rows), page, kCustomerPageSize);
  // A partial request renders the base of the table set rather than the whole index page.
  Render(w, IsPartialRequest(req) ? "customers/table.html" : "customers/index.html", data);
}

// An empty search reads the plain list; otherwise the term fills both name fields of the search
// statement, with the same limit and offset.
void PageHandler::CustomersSearch(http::Request& req, http::ResponseWriter& w) {
  std::string search = http::QueryValue(req, "search");
  int32_t page = ReadPageNumber(req);
  int32_t limit = kCustomerPageSize + 1;
  int32_t offset = PageOffset(page, kCustomerPageSize);
  const Context& ctx = req.context();
  auto [rows, err] = search.empty() ? queries_.ListCustomers(ctx, {limit, offset})
                                    : queries_.SearchCustomersByName(ctx, {search, search, limit, offset});
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  SetPagedRows(data, "Customers", std::move(rows), page, kCustomerPageSize);
  // Set before rendering, because this route answers only with the table.
  w.header().Set("Content-Type", "text/html");
  Render(w, "customers/table.html", data);
}

void PageHandler::CustomersNew(http::Request&, http::ResponseWriter& w) {
  // A default Customer lets the shared form render with blank fields.
  Render(w, "customers/form.html", OneValue("Customer", RecordValue(Customer{})));
}

void PageHandler::CustomersShow(http::Request& req, http::ResponseWriter& w) {
  RenderRecord(req, w, kCustomerTexts, "Customer", "customers/show.html", &Queries::GetCustomer);
}

void PageHandler::CustomersEdit(http::Request& req, http::ResponseWriter& w) {
  // Like CustomersShow, but kCustomerRow also puts the row's version into .Version for the save.
  RenderEdit(req, w, kCustomerTexts, "Customer", "customers/form.html", &Queries::GetCustomer, kCustomerRow);
}

// The request is not read; the table starts with no rows.
void PageHandler::ProductsIndex(http::Request&, http::ResponseWriter& w) {
  Render(w, "products/index.html", OneValue("Products", RecordsValue(std::vector<Product>{})));
}

void PageHandler::ProductsSearch(http::Request&, http::ResponseWriter& w) {
  // Set before rendering, because this route answers only with the table.
  w.header().Set("Content-Type", "text/html");
  Render(w, "products/table.html", OneValue("Products", RecordsValue(std::vector<Product>{})));
}

void PageHandler::ProductsNew(http::Request&, http::ResponseWriter& w) {
  Render(w, "products/form.html", OneValue("Product", RecordValue(Product{})));
}

void PageHandler::ProductsShow(http::Request& req, http::ResponseWriter& w) {
  RenderRecord(req, w, kProductTexts, "Product", "products/show.html", &Queries::GetProduct);
}

void PageHandler::ProductsEdit(http::Request& req, http::ResponseWriter& w) {
  // kProductRow supplies the version that the edit form sends back with its save.
  RenderEdit(req, w, kProductTexts, "Product", "products/form.html", &Queries::GetProduct, kProductRow);
}

void PageHandler::PurchaseOrdersIndex(http::Request&, http::ResponseWriter& w) {
  Render(w, "purchase-orders/index.html",
         OneValue("PurchaseOrders", RecordsValue(std::vector<PurchaseOrder>{})));
}

// Always an empty table, whatever the query says.
void PageHandler::PurchaseOrdersSearch(http::Request&, http::ResponseWriter& w) {
  w.header().Set("Content-Type", "text/html");
  Render(w, "purchase-orders/table.html",
         OneValue("PurchaseOrders", RecordsValue(std::vector<PurchaseOrder>{})));
}

void PageHandler::PurchaseOrdersNew(http::Request&, http::ResponseWriter& w) {
  Render(w, "purchase-orders/form.html", OneValue("PurchaseOrder", RecordValue(PurchaseOrder{})));
}

void PageHandler::PurchaseOrdersShow(http::Request& req, http::ResponseWriter& w) {
  RenderRecord(req, w, kPurchaseOrderTexts, "PurchaseOrder", "purchase-orders/show.html",
               &Queries::GetPurchaseOrder);
}

void PageHandler::PurchaseOrdersEdit(http::Request& req, http::ResponseWriter& w) {
  // kPurchaseOrderRow supplies the version that the edit form sends back with its save.
  RenderEdit(req, w, kPurchaseOrderTexts, "PurchaseOrder", "purchase-orders/form.html",
             &Queries::GetPurchaseOrder, kPurchaseOrderRow);
}

}  // namespace kez

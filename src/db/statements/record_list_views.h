// RecordListViews: the customer, product and purchase-order lists as a
// person narrows and sorts them (country, principle, delivery state, dates,
// words), a page at a time, with the count and (customers) the CSV rows of
// the same view. Built like the enquiry and document views (list_views.h):
// a fixed text per list with only the conditions asked for, every value
// bound, the sort taken from a fixed table of columns, never from the
// request. No state of its own; shared by all request threads without locks.
//
//   ProductView view;
//   view.principle_id = 2;
//   view.sort = "model";
//   auto [rows, err] = views.Products(ctx, view, 26, 0);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "db/driver/dbtx.h"
#include "db/statements/list_exports.h"
#include "db/statements/list_views.h"
#include "records/rows.h"

namespace kez {

// Dates are "YYYY-MM-DD" and inclusive; an empty text or a zero id is no
// condition. A sort key outside the list's table gives the list's own order.
struct CustomerView {
  std::string search;  // name or trading name holds it
  int32_t country_id = 0;
  std::string from;  // customer since
  std::string to;
  std::string sort;  // name, trading, abn, country, created
  bool descending = false;
};

struct ProductView {
  std::string search;  // title, model number or item code holds it
  int32_t principle_id = 0;
  std::string stock;  // "yes", "no" or "" (either)
  std::string sort;   // title, code, model, principle, stock
  bool descending = false;
};

struct PurchaseOrderView {
  std::string search;  // title, principle's reference or supplier holds it
  int32_t principle_id = 0;
  std::string status;  // "open", "dispatched", "arrived" or "" (any)
  std::string from;    // issued
  std::string to;
  std::string sort;  // title, principle, reference, issued, status (open, dispatched, arrived)
  bool descending = false;
};

// The customer view's tables ("FROM customers c" and its country) and
// conditions, shared by its page, its count and its file.
extern const std::string_view kCustomerViewFrom;
void CustomerCondition(const CustomerView& view, ViewCondition* out);

class RecordListViews {
 public:
  explicit RecordListViews(DBTX& db) : db_(&db) {}

  Result<std::vector<CustomerListRow>> Customers(const Context& ctx, const CustomerView& view, int32_t limit,
                                                 int32_t offset) const;
  Result<int32_t> CountCustomers(const Context& ctx, const CustomerView& view) const;
  // The view's customers, all pages, in its order, as the customer file's columns.
  Export CustomerRows(const Context& ctx, const CustomerView& view) const;

  Result<std::vector<ProductListRow>> Products(const Context& ctx, const ProductView& view, int32_t limit,
                                               int32_t offset) const;
  Result<int32_t> CountProducts(const Context& ctx, const ProductView& view) const;

  Result<std::vector<PurchaseOrderListRow>> PurchaseOrders(const Context& ctx, const PurchaseOrderView& view,
                                                           int32_t limit, int32_t offset) const;
  Result<int32_t> CountPurchaseOrders(const Context& ctx, const PurchaseOrderView& view) const;

 private:
  DBTX* db_;
};

}  // namespace kez

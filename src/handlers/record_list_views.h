// RecordListViewsHandler: the customer, product and purchase-order lists
// narrowed and sorted as the address says (db/statements/record_list_views.h),
// as table blocks that the list pages load in place, their filter bars, the
// row counts for their pagers and the customer view's CSV file. Parameters:
//   customers:       search country from to sort dir=desc
//   products:        search principle stock=yes|no sort dir=desc
//   purchase-orders: search principle status=open|dispatched|arrived from to sort dir=desc
// A parameter that cannot be read (a date that is not YYYY-MM-DD, an id that
// is not a positive number) is left out, as if it were not given.
// Immutable; shared by all requests.
#pragma once

#include "db/statements/queries.h"
#include "db/statements/record_list_views.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

CustomerView ReadCustomerView(const http::Request& req);
ProductView ReadProductView(const http::Request& req);
PurchaseOrderView ReadPurchaseOrderView(const http::Request& req);
// Whether the address asks the customer file for more than the plain export gives.
bool AsksForCustomerView(const http::Request& req);

class RecordListViewsHandler {
 public:
  RecordListViewsHandler(Queries& queries, const RecordListViews& views, const TemplateManager& tmpl)
      : queries_(queries), views_(views), tmpl_(tmpl) {}

  // GET /lists/{customers,products,purchase-orders}: the table block (page=N).
  void Rows(http::Request& req, http::ResponseWriter& w, std::string_view list);
  // GET /lists/{list}/filters: the list's filter bar with its choices.
  void Filters(http::Request& req, http::ResponseWriter& w, std::string_view list);
  // GET /counts/{list}: {"total":N} of the view the address describes.
  void Count(http::Request& req, http::ResponseWriter& w, std::string_view list);
  // GET /export/customers.csv with a view's parameters: its rows, all pages.
  void ExportCustomers(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const RecordListViews& views_;
  const TemplateManager& tmpl_;
};

}  // namespace kez

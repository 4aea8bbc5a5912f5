/*
 * Binds the list helpers' paths to the list-tools, list-view, picker and record-list-view
 * handlers, each lambda capturing its handler by reference. RegisterRecordListRoutes adds fixed
 * paths for three named lists. Its customer CSV route picks, on each request, between the view
 * export and the plain file.
 */
#include "server/list_routes.h"

namespace kez {

void RegisterListRoutes(http::Router& r, ListToolsHandler& h, ListViewsHandler& views,
                        PickerHandler& pickers) {
  const std::vector<std::string> get{"GET"};
  r.Handle("/lists/enquiries/filters", get,
           [&views](http::Request& req, http::ResponseWriter& w) { views.EnquiryFilters(req, w); });
  r.Handle("/pick/products", get,
           [&pickers](http::Request& req, http::ResponseWriter& w) { pickers.Products(req, w); });
  r.Handle("/pick/customers", get,
           [&pickers](http::Request& req, http::ResponseWriter& w) { pickers.Customers(req, w); });
  r.Handle("/lists/{list}", get,
           [&views](http::Request& req, http::ResponseWriter& w) { views.Rows(req, w); });
  r.Handle("/counts/{list}", get, [&h](http::Request& req, http::ResponseWriter& w) { h.Count(req, w); });
  r.Handle("/export/{file}", get, [&h](http::Request& req, http::ResponseWriter& w) { h.Export(req, w); });
}

void RegisterRecordListRoutes(http::Router& r, RecordListViewsHandler& views, ListToolsHandler& tools) {
  const std::vector<std::string> get{"GET"};
  // The loop variable is a copy of each name, so every lambda captures its own string; "products"
  // gives /lists/products/filters, /lists/products and /counts/products.
  for (const std::string list : {"customers", "products", "purchase-orders"}) {
    r.Handle("/lists/" + list + "/filters", get,
             [&views, list](http::Request& req, http::ResponseWriter& w) { views.Filters(req, w, list); });
    r.Handle("/lists/" + list, get,
             [&views, list](http::Request& req, http::ResponseWriter& w) { views.Rows(req, w, list); });
    r.Handle("/counts/" + list, get,
             [&views, list](http::Request& req, http::ResponseWriter& w) { views.Count(req, w, list); });
  }
  // The plain file (and its search) stays as it was; a view gets its own.
  r.Handle("/export/customers.csv", get, [&views, &tools](http::Request& req, http::ResponseWriter& w) {
    // When the request asks for a customer view, that export answers and returns at once;
    // otherwise ListToolsHandler writes the plain file under the name "customers.csv".
    if (AsksForCustomerView(req)) return views.ExportCustomers(req, w);
    tools.ExportFile(req, w, "customers.csv");
  });
}

}  // namespace kez

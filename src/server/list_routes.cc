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

}  // namespace kez

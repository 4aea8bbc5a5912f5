#include "server/list_routes.h"

namespace kez {

void RegisterListRoutes(http::Router& r, ListToolsHandler& h) {
  const std::vector<std::string> get{"GET"};
  r.Handle("/counts/{list}", get, [&h](http::Request& req, http::ResponseWriter& w) { h.Count(req, w); });
  r.Handle("/export/{file}", get, [&h](http::Request& req, http::ResponseWriter& w) { h.Export(req, w); });
}

}  // namespace kez

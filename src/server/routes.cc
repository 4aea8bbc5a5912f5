#include "server/routes.h"

#include "http/file_server.h"
#include "server/handlers_set.h"

namespace kez {

void HealthCheck(http::Request&, http::ResponseWriter& w) { w.Write(R"({"status":"ok"})"); }

void RegisterRoutes(http::Router& r, Handlers& /*h*/) {
  r.Mount("/static/", http::FileServer("/static/", "static"));
  r.Mount("/pdf/", http::FileServer("/pdf/", "webroot/pdf"));

  http::Router& api = r.Subrouter("/api/v1");
  api.Handle("/health", {"GET"}, HealthCheck);
}

}  // namespace kez

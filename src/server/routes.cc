#include "server/routes.h"

#include "http/file_server.h"
#include "server/handlers_set.h"

namespace kez {
namespace {

// Binds an operation of a handler object as a route's handler.
template <class H>
http::HandlerFunc Op(H* handler, void (H::*op)(http::Request&, http::ResponseWriter&)) {
  return [handler, op](http::Request& req, http::ResponseWriter& w) { (handler->*op)(req, w); };
}

const std::vector<std::string> kGet{"GET"}, kPost{"POST"}, kPut{"PUT"}, kDelete{"DELETE"},
    kGetPost{"GET", "POST"};

}  // namespace

void HealthCheck(http::Request&, http::ResponseWriter& w) { w.Write(R"({"status":"ok"})"); }

void RegisterRoutes(http::Router& r, Handlers& h) {
  auto* customer = h.customer.get();

  r.Mount("/static/", http::FileServer("/static/", "static"));
  r.Mount("/pdf/", http::FileServer("/pdf/", "webroot/pdf"));

  // JSON API.
  http::Router& api = r.Subrouter("/api/v1");
  api.Handle("/customers", kGet, Op(customer, &CustomerHandler::List));
  api.Handle("/customers", kPost, Op(customer, &CustomerHandler::Create));
  api.Handle("/customers/search", kGet, Op(customer, &CustomerHandler::Search));
  api.Handle("/customers/{id}", kGet, Op(customer, &CustomerHandler::Get));
  api.Handle("/customers/{id}", kPut, Op(customer, &CustomerHandler::Update));
  api.Handle("/customers/{id}", kDelete, Op(customer, &CustomerHandler::Delete));
  api.Handle("/health", kGet, HealthCheck);

  // Record-changing routes at the root; they share paths with the pages and
  // differ by method, so they come after them.
  r.Handle("/customers", kPost, Op(customer, &CustomerHandler::Create));
  r.Handle("/customers/{id}", kPut, Op(customer, &CustomerHandler::Update));
  r.Handle("/customers/{id}", kDelete, Op(customer, &CustomerHandler::Delete));
}

}  // namespace kez

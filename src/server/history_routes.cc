/*
 * Registers the change history's four routes, binding each path to a HistoryHandler operation
 * through a lambda that holds a reference to the handler.
 */
#include "server/history_routes.h"

namespace kez {
namespace {

using Op = void (HistoryHandler::*)(http::Request&, http::ResponseWriter&);

http::HandlerFunc Bind(HistoryHandler& h, Op op) {
  return [&h, op](http::Request& req, http::ResponseWriter& w) { (h.*op)(req, w); };
}

}  // namespace

void RegisterHistoryRoutes(http::Router& r, HistoryHandler& h) {
  const std::vector<std::string> get{"GET"}, post{"POST"};
  r.Handle("/api/v1/history/{table}/{id}", get, Bind(h, &HistoryHandler::Api));
  // Restore answers both under the API prefix and at the root, each with the change id in
  // {change}.
  r.Handle("/api/v1/history/changes/{change}/restore", post, Bind(h, &HistoryHandler::Restore));
  r.Handle("/history/{table}/{id}", get, Bind(h, &HistoryHandler::Panel));
  r.Handle("/history/changes/{change}/restore", post, Bind(h, &HistoryHandler::Restore));
}

}  // namespace kez

/*
 * Registers the settings page and its company and mail-relay JSON endpoints, all marked for
 * administrators only. It then registers the routes that send a sale document by e-mail and list
 * its past sendings, which keep the router's default options. Both handlers are bound by pointer
 * into stored closures, so both objects must outlive the router.
 */
#include "server/settings_routes.h"

namespace kez {
namespace {

// H is deduced from the member pointer, so one binder serves both handler classes.
template <class H>
http::HandlerFunc Bind(H* h, void (H::*op)(http::Request&, http::ResponseWriter&)) {
  return [h, op](http::Request& req, http::ResponseWriter& w) { (h->*op)(req, w); };
}

}  // namespace

void RegisterSettingsRoutes(http::Router& r, SettingsHandler& settings, DocumentSendHandler& send) {
  const std::vector<std::string> get{"GET"}, post{"POST"}, put{"PUT"};
  // The company's settings are the administrators' (once sign-in is set up).
  const http::RouteOptions admin{.administrators_only = true};
  r.Handle("/settings", get, Bind(&settings, &SettingsHandler::Page), admin);
  r.Handle("/settings", post, Bind(&settings, &SettingsHandler::Save), admin);
  r.Handle("/api/v1/settings/company", get, Bind(&settings, &SettingsHandler::GetCompany), admin);
  r.Handle("/api/v1/settings/company", put, Bind(&settings, &SettingsHandler::PutCompany), admin);
  r.Handle("/api/v1/settings/mail-relay", get, Bind(&settings, &SettingsHandler::GetRelay), admin);
  r.Handle("/api/v1/settings/mail-relay", put, Bind(&settings, &SettingsHandler::PutRelay), admin);
  r.Handle("/sales/document/{id}/send", get, Bind(&send, &DocumentSendHandler::Form));
  r.Handle("/sales/document/{id}/send", post, Bind(&send, &DocumentSendHandler::Send));
  r.Handle("/sales/document/{id}/sendings", get, Bind(&send, &DocumentSendHandler::History));
  r.Handle("/api/v1/documents/{id}/send", post, Bind(&send, &DocumentSendHandler::ApiSend));
}

}  // namespace kez

/*
 * Maps the paths of a customer's contacts, the contact and sale-default lookups, the ABN check and
 * the GST-country panel onto operations of one ContactsHandler. Each route's function is a lambda
 * that holds a pointer to that handler, so the handler must live as long as the router can call
 * it.
 */
#include "server/contact_routes.h"

namespace kez {
namespace {

using Op = void (ContactsHandler::*)(http::Request&, http::ResponseWriter&);

// The lambda captures the handler's address and the member-function pointer by value, and calling
// it forwards the request and writer unchanged to that operation.
http::HandlerFunc Bind(ContactsHandler* h, Op op) {
  return [h, op](http::Request& req, http::ResponseWriter& w) { (h->*op)(req, w); };
}

}  // namespace

void RegisterContactRoutes(http::Router& r, ContactsHandler& h) {
  const std::vector<std::string> get{"GET"}, post{"POST"};
  // Each path has a segment after the customer's id, so none is taken by the
  // customer's own routes.
  r.Handle("/customers/{id}/contacts", get, Bind(&h, &ContactsHandler::Panel));
  r.Handle("/customers/{id}/contacts", post, Bind(&h, &ContactsHandler::Create));
  r.Handle("/customers/{id}/contacts/new", get, Bind(&h, &ContactsHandler::NewForm));
  r.Handle("/customers/{id}/contacts/{contact}/edit", get, Bind(&h, &ContactsHandler::EditForm));
  r.Handle("/customers/{id}/contacts/{contact}", post, Bind(&h, &ContactsHandler::Update));
  r.Handle("/customers/{id}/contact_options", get, Bind(&h, &ContactsHandler::Options));
  r.Handle("/customers/{id}/sale_defaults", get, Bind(&h, &ContactsHandler::Defaults));
  r.Handle("/customer_desk/abn_check", get, Bind(&h, &ContactsHandler::AbnCheck));
  r.Handle("/customer_desk/country_gst", get, Bind(&h, &ContactsHandler::CountryGstPanel));
  // Of the ten routes here, only this GST-country change carries route options, limiting it to
  // administrators; the other nine use the router's defaults.
  r.Handle("/customer_desk/country_gst/{id}", post, Bind(&h, &ContactsHandler::SetCountryGst),
           {.administrators_only = true});
}

}  // namespace kez

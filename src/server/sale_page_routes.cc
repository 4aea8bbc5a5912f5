/*
 * Wires each page fragment of the sale chain under /sales/ to one member function of a single
 * SalePagesHandler. The handler is bound by pointer into closures that the router keeps, so it
 * must outlive the router. Each path and method pair reaches its own member, so GET and POST on
 * the same lines path go to different members.
 */
#include "server/sale_page_routes.h"

namespace kez {
namespace {

using Op = void (SalePagesHandler::*)(http::Request&, http::ResponseWriter&);

// Captures the object pointer and the member pointer by value, so the returned function calls op
// on h each time the route matches.
http::HandlerFunc Bind(SalePagesHandler* h, Op op) {
  return [h, op](http::Request& req, http::ResponseWriter& w) { (h->*op)(req, w); };
}

}  // namespace

void RegisterSalePageRoutes(http::Router& r, SalePagesHandler& h) {
  const std::vector<std::string> get{"GET"}, post{"POST"};
  r.Handle("/sales/enquiry/{id}/documents", get, Bind(&h, &SalePagesHandler::EnquiryDocuments));
  r.Handle("/sales/enquiry/{id}/quote", post, Bind(&h, &SalePagesHandler::CreateQuote));
  r.Handle("/sales/document/{id}/panel", get, Bind(&h, &SalePagesHandler::Panel));
  r.Handle("/sales/document/{id}/convert", post, Bind(&h, &SalePagesHandler::Convert));
  r.Handle("/sales/document/{id}/issue", post, Bind(&h, &SalePagesHandler::Issue));
  r.Handle("/sales/document/{id}/header", post, Bind(&h, &SalePagesHandler::UpdateHeader));
  r.Handle("/sales/document/{id}/lines", get, Bind(&h, &SalePagesHandler::Lines));
  r.Handle("/sales/document/{id}/lines", post, Bind(&h, &SalePagesHandler::AddLine));
  // The literal "new" segment sits where {line} sits in the next route. The two routes differ in
  // method, and "new" is registered first, as the table's ordering rule requires.
  r.Handle("/sales/document/{id}/lines/new", get, Bind(&h, &SalePagesHandler::NewLineForm));
  r.Handle("/sales/document/{id}/lines/{line}", post, Bind(&h, &SalePagesHandler::EditLine));
  r.Handle("/sales/document/{id}/lines/{line}/edit", get, Bind(&h, &SalePagesHandler::EditLineForm));
  r.Handle("/sales/document/{id}/lines/{line}/delete", post, Bind(&h, &SalePagesHandler::DeleteLine));
  r.Handle("/sales/document/{id}/totals", get, Bind(&h, &SalePagesHandler::Totals));
}

}  // namespace kez

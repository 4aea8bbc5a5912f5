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
  auto* product = h.product.get();
  auto* purchase_order = h.purchase_order.get();
  auto* enquiry = h.enquiry.get();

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
  api.Handle("/products", kGet, Op(product, &ProductHandler::List));
  api.Handle("/products", kPost, Op(product, &ProductHandler::Create));
  api.Handle("/products/search", kGet, Op(product, &ProductHandler::Search));
  api.Handle("/products/{id}", kGet, Op(product, &ProductHandler::Get));
  api.Handle("/products/{id}", kPut, Op(product, &ProductHandler::Update));
  api.Handle("/products/{id}", kDelete, Op(product, &ProductHandler::Delete));
  api.Handle("/purchase-orders", kGet, Op(purchase_order, &PurchaseOrderHandler::List));
  api.Handle("/purchase-orders", kPost, Op(purchase_order, &PurchaseOrderHandler::Create));
  api.Handle("/purchase-orders/search", kGet, Op(purchase_order, &PurchaseOrderHandler::Search));
  api.Handle("/purchase-orders/{id}", kGet, Op(purchase_order, &PurchaseOrderHandler::Get));
  api.Handle("/purchase-orders/{id}", kPut, Op(purchase_order, &PurchaseOrderHandler::Update));
  api.Handle("/purchase-orders/{id}", kDelete, Op(purchase_order, &PurchaseOrderHandler::Delete));
  api.Handle("/enquiries", kGet, Op(enquiry, &EnquiryHandler::List));
  api.Handle("/enquiries", kPost, Op(enquiry, &EnquiryHandler::Create));
  api.Handle("/enquiries/search", kGet, Op(enquiry, &EnquiryHandler::Search));
  api.Handle("/enquiries/{id}", kGet, Op(enquiry, &EnquiryHandler::Get));
  api.Handle("/enquiries/{id}", kPut, Op(enquiry, &EnquiryHandler::Update));
  api.Handle("/enquiries/{id}", kDelete, Op(enquiry, &EnquiryHandler::Delete));
  api.Handle("/enquiries/{id}/undelete", kPut, Op(enquiry, &EnquiryHandler::Undelete));
  api.Handle("/enquiries/{id}/status", kPut, Op(enquiry, &EnquiryHandler::UpdateStatus));
  api.Handle("/enquiries/{id}/mark-submitted", kPut, Op(enquiry, &EnquiryHandler::MarkSubmitted));
  api.Handle("/health", kGet, HealthCheck);

  // Record-changing routes at the root; they share paths with the pages and
  // differ by method, so they come after them.
  r.Handle("/customers", kPost, Op(customer, &CustomerHandler::Create));
  r.Handle("/customers/{id}", kPut, Op(customer, &CustomerHandler::Update));
  r.Handle("/customers/{id}", kDelete, Op(customer, &CustomerHandler::Delete));
  r.Handle("/products", kPost, Op(product, &ProductHandler::Create));
  r.Handle("/products/{id}", kPut, Op(product, &ProductHandler::Update));
  r.Handle("/products/{id}", kDelete, Op(product, &ProductHandler::Delete));
  r.Handle("/purchase-orders", kPost, Op(purchase_order, &PurchaseOrderHandler::Create));
  r.Handle("/purchase-orders/{id}", kPut, Op(purchase_order, &PurchaseOrderHandler::Update));
  r.Handle("/purchase-orders/{id}", kDelete, Op(purchase_order, &PurchaseOrderHandler::Delete));
  r.Handle("/enquiries", kPost, Op(enquiry, &EnquiryHandler::Create));
  r.Handle("/enquiries/{id}", kPut, Op(enquiry, &EnquiryHandler::Update));
  r.Handle("/enquiries/{id}", kDelete, Op(enquiry, &EnquiryHandler::Delete));
  r.Handle("/enquiries/{id}/undelete", kPut, Op(enquiry, &EnquiryHandler::Undelete));
  r.Handle("/enquiries/{id}/status", kPut, Op(enquiry, &EnquiryHandler::UpdateStatus));
  r.Handle("/enquiries/{id}/mark-submitted", kPut, Op(enquiry, &EnquiryHandler::MarkSubmitted));
}

}  // namespace kez

/*
 * Builds the server's route table from the Handlers set: static and PDF file mounts, a JSON API
 * subrouter under /api/v1, HTML pages, form and fragment routes, and record-changing routes at the
 * root. Each route's function comes from Op, a lambda holding a raw pointer into Handlers, so the
 * Handlers object must outlive the router. GET pages precede the write methods on the same paths,
 * and the document desk, sales API and print routes are added last.
 */
#include "server/routes.h"

#include "handlers/sales_api.h"
#include "http/file_server.h"
#include "server/handlers_set.h"

namespace kez {
namespace {

// Binds an operation of a handler object as a route's handler.
template <class H>
http::HandlerFunc Op(H* handler, void (H::*op)(http::Request&, http::ResponseWriter&)) {
  // H is deduced from both arguments, so the member pointer must belong to the handler's own
  // class; the lambda copies the object pointer and the member pointer, never the object.
  return [handler, op](http::Request& req, http::ResponseWriter& w) { (handler->*op)(req, w); };
}

// Shared method lists; a route given kGetPost answers both methods with the same operation.
const std::vector<std::string> kGet{"GET"}, kPost{"POST"}, kPut{"PUT"}, kDelete{"DELETE"},
    kGetPost{"GET", "POST"};

}  // namespace

// Answers a fixed JSON body with no database access; its route below runs open to all and without
// a worker.
void HealthCheck(http::Request&, http::ResponseWriter& w) { w.Write(R"({"status":"ok"})"); }

void RegisterRoutes(http::Router& r, Handlers& h) {
  // The pointers are taken once and stay valid because the unique_ptrs in h keep owning the
  // objects for as long as h lives.
  auto* customer = h.customer.get();
  auto* product = h.product.get();
  auto* purchase_order = h.purchase_order.get();
  auto* enquiry = h.enquiry.get();
  auto* document = h.document.get();
  auto* page = h.page.get();
  auto* address = h.address.get();
  auto* attachment = h.attachment.get();
  auto* country = h.country.get();
  auto* status = h.status.get();
  auto* line_item = h.line_item.get();
  // Uploads are read as they arrive rather than buffered whole.
  const http::RouteOptions upload{.stream_body = true};
  // The form routes answer GET as they answer POST: a GET with the fields in
  // its query adds or changes a row, so only this server's pages may send it.
  const http::RouteOptions writes_on_get{.get_changes_state = true};

  // The sign-in page needs the static files; the PDFs need a signed-in user,
  // whom a worker looks up in the database.
  r.Mount("/static/", http::FileServer("/static/", "static"), {.no_worker = true, .open_to_all = true});
  // This mount passes no options, so unlike /static/ it has neither no_worker nor open_to_all.
  r.Mount("/pdf/", http::FileServer("/pdf/", "webroot/pdf"));

  // JSON API.
  // Every body the JSON API reads whole is JSON (uploads stream theirs).
  http::Router& api = r.Subrouter("/api/v1", /*json_body=*/true);
  // Paths on api are relative to the subrouter, so this one answers /api/v1/customers.
  api.Handle("/customers", kGet, Op(customer, &CustomerHandler::List));
  api.Handle("/customers", kPost, Op(customer, &CustomerHandler::Create));
  // The literal search segment sits beside /customers/{id}; the same List, Create, Search, Get,
  // Update, Delete shape repeats for products, purchase orders and enquiries.
  api.Handle("/customers/search", kGet, Op(customer, &CustomerHandler::Search));
  api.Handle("/customers/{id}", kGet, Op(customer, &CustomerHandler::Get));
  // Update and Delete share the {id} path with Get and are told apart only by method.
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
  // Only enquiries get undelete, status and mark-submitted, each a PUT on a sub-path of the id.
  api.Handle("/enquiries/{id}/undelete", kPut, Op(enquiry, &EnquiryHandler::Undelete));
  api.Handle("/enquiries/{id}/status", kPut, Op(enquiry, &EnquiryHandler::UpdateStatus));
  api.Handle("/enquiries/{id}/mark-submitted", kPut, Op(enquiry, &EnquiryHandler::MarkSubmitted));
  api.Handle("/documents", kGet, Op(document, &DocumentHandler::List));
  api.Handle("/documents", kPost, Op(document, &DocumentHandler::Create));
  api.Handle("/documents/search", kGet, Op(document, &DocumentHandler::Search));
  api.Handle("/documents/{id}", kGet, Op(document, &DocumentHandler::Get));
  api.Handle("/documents/{id}", kPut, Op(document, &DocumentHandler::Update));
  // Documents have no DELETE route; archive and unarchive, both PUT, stand in its place.
  api.Handle("/documents/{id}/archive", kPut, Op(document, &DocumentHandler::Archive));
  api.Handle("/documents/{id}/unarchive", kPut, Op(document, &DocumentHandler::Unarchive));
  api.Handle("/addresses", kGet, Op(address, &AddressHandler::List));
  api.Handle("/addresses", kPost, Op(address, &AddressHandler::Create));
  api.Handle("/addresses/{id}", kGet, Op(address, &AddressHandler::Get));
  api.Handle("/addresses/{id}", kPut, Op(address, &AddressHandler::Update));
  api.Handle("/addresses/{id}", kDelete, Op(address, &AddressHandler::Delete));
  // Besides the plain list, addresses can be listed for one customer through the {customerID}
  // segment.
  api.Handle("/addresses/customer/{customerID}", kGet, Op(address, &AddressHandler::CustomerAddresses));
  api.Handle("/attachments", kGet, Op(attachment, &AttachmentHandler::List));
  api.Handle("/attachments/archived", kGet, Op(attachment, &AttachmentHandler::Archived));
  // The only API route with the upload options, pairing stream_body with the subrouter's json_body
  // setting.
  api.Handle("/attachments", kPost, Op(attachment, &AttachmentHandler::Create), upload);
  api.Handle("/attachments/{id}", kGet, Op(attachment, &AttachmentHandler::Get));
  api.Handle("/attachments/{id}", kPut, Op(attachment, &AttachmentHandler::Update));
  api.Handle("/attachments/{id}", kDelete, Op(attachment, &AttachmentHandler::Delete));
  api.Handle("/countries", kGet, Op(country, &CountryHandler::List));
  api.Handle("/countries", kPost, Op(country, &CountryHandler::Create));
  // The API's country completion uses /countries/complete, while the root form route below reaches
  // the same operation as /countries/complete_country.
  api.Handle("/countries/complete", kGet, Op(country, &CountryHandler::CompleteCountry));
  api.Handle("/countries/{id}", kGet, Op(country, &CountryHandler::Get));
  api.Handle("/countries/{id}", kPut, Op(country, &CountryHandler::Update));
  api.Handle("/countries/{id}", kDelete, Op(country, &CountryHandler::Delete));
  api.Handle("/statuses", kGet, Op(status, &StatusHandler::List));
  api.Handle("/statuses", kPost, Op(status, &StatusHandler::Create));
  api.Handle("/statuses/{id}", kGet, Op(status, &StatusHandler::Get));
  api.Handle("/statuses/{id}", kPut, Op(status, &StatusHandler::Update));
  api.Handle("/statuses/{id}", kDelete, Op(status, &StatusHandler::Delete));
  // {selectedId} reaches JsonList here and through /statuses/json_list/{selectedId} at the root.
  api.Handle("/statuses/json/{selectedId}", kGet, Op(status, &StatusHandler::JsonList));
  api.Handle("/line-items", kGet, Op(line_item, &LineItemHandler::List));
  api.Handle("/line-items", kPost, Op(line_item, &LineItemHandler::Create));
  api.Handle("/line-items/{id}", kGet, Op(line_item, &LineItemHandler::Get));
  api.Handle("/line-items/{id}", kPut, Op(line_item, &LineItemHandler::Update));
  api.Handle("/line-items/{id}", kDelete, Op(line_item, &LineItemHandler::Delete));
  // One document's line-item table; /line_items/get_table/{documentID} at the root calls the same
  // operation.
  api.Handle("/line-items/document/{documentID}/table", kGet, Op(line_item, &LineItemHandler::GetTable));
  // On the subrouter, so its path is /api/v1/health; it is the only API route here open to all and
  // run without a worker.
  api.Handle("/health", kGet, HealthCheck, {.no_worker = true, .open_to_all = true});

  // The home page's recent-activity table.
  r.Handle("/api/recent-activity", kGet, Op(document, &DocumentHandler::GetRecentActivity));

  // HTML pages and PDF generation.
  r.Handle("/", kGet, Op(page, &PageHandler::Home));
  // The pages take GET only; POST on /customers and PUT and DELETE on /customers/{id} are added
  // further down.
  r.Handle("/customers", kGet, Op(page, &PageHandler::CustomersIndex));
  // new and search are literal second segments beside the {id} page, as for products, purchase
  // orders and enquiries below.
  r.Handle("/customers/new", kGet, Op(page, &PageHandler::CustomersNew));
  r.Handle("/customers/search", kGet, Op(page, &PageHandler::CustomersSearch));
  r.Handle("/customers/{id}", kGet, Op(page, &PageHandler::CustomersShow));
  r.Handle("/customers/{id}/edit", kGet, Op(page, &PageHandler::CustomersEdit));
  r.Handle("/products", kGet, Op(page, &PageHandler::ProductsIndex));
  r.Handle("/products/new", kGet, Op(page, &PageHandler::ProductsNew));
  r.Handle("/products/search", kGet, Op(page, &PageHandler::ProductsSearch));
  r.Handle("/products/{id}", kGet, Op(page, &PageHandler::ProductsShow));
  r.Handle("/products/{id}/edit", kGet, Op(page, &PageHandler::ProductsEdit));
  r.Handle("/purchase-orders", kGet, Op(page, &PageHandler::PurchaseOrdersIndex));
  r.Handle("/purchase-orders/new", kGet, Op(page, &PageHandler::PurchaseOrdersNew));
  r.Handle("/purchase-orders/search", kGet, Op(page, &PageHandler::PurchaseOrdersSearch));
  r.Handle("/purchase-orders/{id}", kGet, Op(page, &PageHandler::PurchaseOrdersShow));
  r.Handle("/purchase-orders/{id}/edit", kGet, Op(page, &PageHandler::PurchaseOrdersEdit));
  r.Handle("/enquiries", kGet, Op(page, &PageHandler::EnquiriesIndex));
  r.Handle("/enquiries/new", kGet, Op(page, &PageHandler::EnquiriesNew));
  r.Handle("/enquiries/search", kGet, Op(page, &PageHandler::EnquiriesSearch));
  r.Handle("/enquiries/{id}", kGet, Op(page, &PageHandler::EnquiriesShow));
  r.Handle("/enquiries/{id}/edit", kGet, Op(page, &PageHandler::EnquiriesEdit));
  // Documents have index, search, view and show pages but no new or edit page in this table.
  r.Handle("/documents", kGet, Op(page, &PageHandler::DocumentsIndex));
  r.Handle("/documents/search", kGet, Op(page, &PageHandler::DocumentsSearch));
  r.Handle("/documents/view/{id}", kGet, Op(page, &PageHandler::DocumentsView));
  r.Handle("/documents/{id}", kGet, Op(page, &PageHandler::DocumentsShow));
  // Writes the PDF file it answers with, remade from the stored document.
  r.Handle("/documents/pdf/{id}", kGet, Op(document, &DocumentHandler::GeneratePDF),
           {.get_changes_state = true, .links_from_elsewhere = true});

  // Form and fragment routes.
  r.Handle("/addresses", kGet, Op(address, &AddressHandler::List));
  // The form routes put the action in the path, as view/{id}, add/..., edit/{id} or delete/{id},
  // so their shapes differ from the pages' /{id} ones.
  r.Handle("/addresses/view/{id}", kGet, Op(address, &AddressHandler::Get));
  // Create answers both GET and POST, and writes_on_get marks the GET as one that changes state.
  r.Handle("/addresses/add/{customerid}", kGetPost, Op(address, &AddressHandler::Create), writes_on_get);
  // AddAnother and RemoveAnother take an {increment} segment and answer GET without writes_on_get.
  r.Handle("/addresses/add_another/{increment}", kGet, Op(address, &AddressHandler::AddAnother));
  r.Handle("/addresses/remove_another/{increment}", kGet, Op(address, &AddressHandler::RemoveAnother));
  r.Handle("/addresses/edit/{id}", kGetPost, Op(address, &AddressHandler::Update), writes_on_get);
  r.Handle("/addresses/customer_addresses/{customerID}", kGet,
           Op(address, &AddressHandler::CustomerAddresses));
  r.Handle("/attachments", kGet, Op(attachment, &AttachmentHandler::List));
  r.Handle("/attachments/view/{id}", kGet, Op(attachment, &AttachmentHandler::Get));
  r.Handle("/attachments/archived", kGet, Op(attachment, &AttachmentHandler::Archived));
  // Needs both streaming and get_changes_state, so it spells out its options instead of using
  // upload or writes_on_get.
  r.Handle("/attachments/add", kGetPost, Op(attachment, &AttachmentHandler::Create),
           {.stream_body = true, .get_changes_state = true});
  r.Handle("/attachments/edit/{id}", kGetPost, Op(attachment, &AttachmentHandler::Update), writes_on_get);
  // Every delete in this group is POST only, so none of them changes state on a GET.
  r.Handle("/attachments/delete/{id}", kPost, Op(attachment, &AttachmentHandler::Delete));
  r.Handle("/countries", kGet, Op(country, &CountryHandler::List));
  r.Handle("/countries/view/{id}", kGet, Op(country, &CountryHandler::Get));
  r.Handle("/countries/add", kGetPost, Op(country, &CountryHandler::Create), writes_on_get);
  r.Handle("/countries/edit/{id}", kGetPost, Op(country, &CountryHandler::Update), writes_on_get);
  r.Handle("/countries/delete/{id}", kPost, Op(country, &CountryHandler::Delete));
  r.Handle("/countries/complete_country", kGet, Op(country, &CountryHandler::CompleteCountry));
  r.Handle("/statuses", kGet, Op(status, &StatusHandler::List));
  r.Handle("/statuses/view/{id}", kGet, Op(status, &StatusHandler::Get));
  r.Handle("/statuses/add", kGetPost, Op(status, &StatusHandler::Create), writes_on_get);
  r.Handle("/statuses/edit/{id}", kGetPost, Op(status, &StatusHandler::Update), writes_on_get);
  r.Handle("/statuses/delete/{id}", kPost, Op(status, &StatusHandler::Delete));
  r.Handle("/statuses/json_list/{selectedId}", kGet, Op(status, &StatusHandler::JsonList));
  // The ajax line-item writes take POST only; add and edit carry no id in the path, and only
  // delete names one.
  r.Handle("/line_items/ajax_add", kPost, Op(line_item, &LineItemHandler::AjaxAdd));
  r.Handle("/line_items/ajax_edit", kPost, Op(line_item, &LineItemHandler::AjaxEdit));
  r.Handle("/line_items/ajax_delete/{id}", kPost, Op(line_item, &LineItemHandler::AjaxDelete));
  r.Handle("/line_items/get_table/{documentID}", kGet, Op(line_item, &LineItemHandler::GetTable));
  // Line-item edit and add use kGetPost with writes_on_get, like the address, attachment, country
  // and status forms.
  r.Handle("/line_items/edit/{id}", kGetPost, Op(line_item, &LineItemHandler::Update), writes_on_get);
  r.Handle("/line_items/add/{documentID}", kGetPost, Op(line_item, &LineItemHandler::Create), writes_on_get);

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
  // The same enquiry actions as the API, at the root without the /api/v1 prefix.
  r.Handle("/enquiries/{id}/undelete", kPut, Op(enquiry, &EnquiryHandler::Undelete));
  r.Handle("/enquiries/{id}/status", kPut, Op(enquiry, &EnquiryHandler::UpdateStatus));
  r.Handle("/enquiries/{id}/mark-submitted", kPut, Op(enquiry, &EnquiryHandler::MarkSubmitted));
  r.Handle("/documents", kPost, Op(document, &DocumentHandler::Create));
  r.Handle("/documents/{id}", kPut, Op(document, &DocumentHandler::Update));
  // At the root, too, documents get archive and unarchive in place of DELETE.
  r.Handle("/documents/{id}/archive", kPut, Op(document, &DocumentHandler::Archive));
  r.Handle("/documents/{id}/unarchive", kPut, Op(document, &DocumentHandler::Unarchive));

  // The desk routes go on the root router and the sales routes on the API subrouter, so the sales
  // paths start with /api/v1.
  RegisterDocumentDeskRoutes(r, *h.document_desk);
  RegisterSalesApiRoutes(api, *h.sales_api);

  // A document's paper as a PDF, for every kind; the same answer on both paths.
  auto* print = h.document_print.get();
  // Registered on both routers with one operation; the API copy's path is
  // /api/v1/documents/{id}/print.
  r.Handle("/documents/{id}/print", kGet, Op(print, &DocumentPrintHandler::Print));
  api.Handle("/documents/{id}/print", kGet, Op(print, &DocumentPrintHandler::Print));
}

// Takes the API subrouter, so every path here is answered under /api/v1; the handler is bound by
// address and must outlive the router.
void RegisterSalesApiRoutes(http::Router& api, SalesApiHandler& sales) {
  // The sale chain's API, beside the fixed routes; each path has more
  // segments than any fixed one, so none of them shadows another.
  api.Handle("/enquiries/{id}/quotes", kPost, Op(&sales, &SalesApiHandler::CreateQuote));
  api.Handle("/enquiries/{id}/documents", kGet, Op(&sales, &SalesApiHandler::EnquiryDocuments));
  api.Handle("/customers/{id}/documents", kGet, Op(&sales, &SalesApiHandler::CustomerDocuments));
  // Convert, revisions and issue are POSTs on action sub-paths of the document, while the header
  // is changed by PUT.
  api.Handle("/documents/{id}/convert", kPost, Op(&sales, &SalesApiHandler::Convert));
  api.Handle("/documents/{id}/revisions", kPost, Op(&sales, &SalesApiHandler::Revise));
  api.Handle("/documents/{id}/header", kPut, Op(&sales, &SalesApiHandler::UpdateHeader));
  api.Handle("/documents/{id}/issue", kPost, Op(&sales, &SalesApiHandler::Issue));
  api.Handle("/documents/{id}/links", kGet, Op(&sales, &SalesApiHandler::Links));
  api.Handle("/documents/{id}/totals", kGet, Op(&sales, &SalesApiHandler::Totals));
  // lines.csv is a literal segment of its own beside lines, so the CSV download and the line POST
  // never share a path.
  api.Handle("/documents/{id}/lines.csv", kGet, Op(&sales, &SalesApiHandler::LinesCsv));
  api.Handle("/documents/{id}/lines", kPost, Op(&sales, &SalesApiHandler::AddLine));
  // {line} names one line of document {id}: PUT /api/v1/documents/7/lines/3 reaches EditLine and
  // DELETE on it reaches DeleteLine.
  api.Handle("/documents/{id}/lines/{line}", kPut, Op(&sales, &SalesApiHandler::EditLine));
  api.Handle("/documents/{id}/lines/{line}", kDelete, Op(&sales, &SalesApiHandler::DeleteLine));
}

// Takes the root router; the desk is bound by address and must outlive it.
void RegisterDocumentDeskRoutes(http::Router& r, DocumentDeskHandler& desk) {
  // The document pages' own forms and fragments, under a path of their own
  // that no route above matches.
  r.Handle("/document_desk/new_form", kGet, Op(&desk, &DocumentDeskHandler::NewForm));
  // Create and Revise take POST only; Revise names the document in its path.
  r.Handle("/document_desk/create", kPost, Op(&desk, &DocumentDeskHandler::Create));
  r.Handle("/document_desk/revise/{id}", kPost, Op(&desk, &DocumentDeskHandler::Revise));
  // pdf_file/{id} is a GET without get_changes_state, unlike /documents/pdf/{id} in the main
  // table.
  r.Handle("/document_desk/pdf_file/{id}", kGet, Op(&desk, &DocumentDeskHandler::PdfFile));
  r.Handle("/document_desk/user_options", kGet, Op(&desk, &DocumentDeskHandler::UserOptions));
  // The {customerID} segment selects whose address options AddressOptions answers with.
  r.Handle("/document_desk/address_options/{customerID}", kGet,
           Op(&desk, &DocumentDeskHandler::AddressOptions));
}

}  // namespace kez

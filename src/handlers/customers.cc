/*
 * Serves the customer records as JSON: list, get, update, delete and search each hand a single
 * statement call to a shared Serve helper. The helpers do the reading, the answers and the version
 * checks. Create is written out in full because it also serves the pages' customer form. For an
 * htmx request it answers a "customer-not-created" fragment on failure, or a redirect to the new
 * customer's page on success.
 */
#include "handlers/customers.h"

#include "handlers/guarded_shapes.h"
#include "handlers/versioned_tables.h"

namespace kez {
namespace {

// The pair of answer texts that the shared helpers use for customer requests.
constexpr RecordTexts kTexts{"Invalid customer ID", "Customer not found"};

}  // namespace

// The handler only holds references, so `queries` and `tmpl` must outlive it.
std::unique_ptr<CustomerHandler> NewCustomerHandler(Queries& queries, const TemplateManager& tmpl) {
  return std::make_unique<CustomerHandler>(queries, tmpl);
}

void CustomerHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListCustomers(ctx, p); });
}

void CustomerHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, kCustomerRow,
           [&](const Context& ctx, int32_t id) { return queries_.GetCustomer(ctx, id); });
}

void CustomerHandler::Create(http::Request& req, http::ResponseWriter& w) {
  CreateCustomerParams params;
  // Fills the parameters from the form fields. When the read fails, nothing more is written here.
  bool read = ReadFormThenJSON(req, w, &params, [](const http::Form& form, CreateCustomerParams* p) {
    p->name = form.Get("name");
    p->trading_name = form.Get("trading_name");
    // An empty ABN is stored as NULL, not as an empty text.
    p->abn = NullableString{std::string(form.Get("abn")), !form.Get("abn").empty()};
    p->notes = form.Get("notes");
    p->discount_pricing_policies = form.Get("discount_pricing_policies");
    p->payment_terms = form.Get("payment_terms");
    p->url = form.Get("url");
    // A new customer always starts with these fixed category and country ids, whatever the request
    // holds.
    p->customer_category_id = 1;
    p->country_id = 1;
  });
  if (!read) return;
  const Context& ctx = req.context();
  auto [result, err] = queries_.CreateCustomer(ctx, params);
  // Partial requests come from the page's htmx form. They get a fragment or a redirect, while
  // other clients get the JSON answers.
  bool partial = IsPartialRequest(req);
  if (!err.ok()) {
    if (partial) return WriteFragment(w, tmpl_, "customer-not-created", templates::Value());
    return WriteWriteError(w, err);
  }
  if (!partial) return WriteCreatedID(w, result.InsertID);
  // The page's script follows the redirect to the new customer.
  w.header().Set("HX-Redirect", "/customers/" + std::to_string(result.InsertID));
  // The status is written with no body, because htmx acts on the header.
  w.WriteHeader(201);
}

void CustomerHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeGuardedJSONUpdate<UpdateCustomerParams>(
      req, w, kTexts, queries_, kCustomerRow,
      [](const Queries& q, const Context& ctx, const UpdateCustomerParams& p) {
        return q.UpdateCustomer(ctx, p);
      });
}

void CustomerHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeGuardedByID(
      req, w, kTexts, queries_, kCustomerRow,
      [](const Queries& q, const Context& ctx, int32_t id) { return q.DeleteCustomer(ctx, id); });
}

void CustomerHandler::Search(http::Request& req, http::ResponseWriter& w) {
  ServeSearch(req, w, [&](const Context& ctx, const std::string& q, Paging p) {
    // The same search text fills both of the statement's text parameters.
    return queries_.SearchCustomersByName(ctx, SearchCustomersByNameParams{q, q, p.limit, p.offset});
  });
}

}  // namespace kez

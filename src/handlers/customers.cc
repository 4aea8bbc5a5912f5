#include "handlers/customers.h"

#include "handlers/shapes.h"

namespace kez {
namespace {

constexpr RecordTexts kTexts{"Invalid customer ID", "Customer not found"};

}  // namespace

std::unique_ptr<CustomerHandler> NewCustomerHandler(Queries& queries) {
  return std::make_unique<CustomerHandler>(queries);
}

void CustomerHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListCustomers(ctx, p); });
}

void CustomerHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.GetCustomer(ctx, id); });
}

void CustomerHandler::Create(http::Request& req, http::ResponseWriter& w) {
  http::Form form;
  std::string form_error;
  if (!form.Parse(req, &form_error)) return WriteError(w, 400, form_error);
  CreateCustomerParams params;
  params.name = form.Get("name");
  params.trading_name = form.Get("trading_name");
  params.abn = NullableString{std::string(form.Get("abn")), !form.Get("abn").empty()};
  params.notes = form.Get("notes");
  params.discount_pricing_policies = form.Get("discount_pricing_policies");
  params.payment_terms = form.Get("payment_terms");
  params.url = form.Get("url");
  params.customer_category_id = 1;
  params.country_id = 1;
  if (IsJSONBody(req)) {
    if (Error err = json::Decode(req.body, &params); !err.ok()) return WriteError(w, 400, err.message());
  }
  RequestContext ctx(req);
  auto [result, err] = queries_.CreateCustomer(ctx, params);
  if (!err.ok()) {
    if (IsPartialRequest(req)) {
      return WriteHTML(w, R"(<div class="notification is-danger">Error creating customer</div>)");
    }
    return WriteError(w, 500, err.message());
  }
  if (IsPartialRequest(req)) {
    w.header().Set("HX-Redirect", "/customers/" + std::to_string(result.InsertID));
    w.WriteHeader(201);
    return;
  }
  WriteCreatedID(w, result.InsertID);
}

void CustomerHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeJSONUpdate<UpdateCustomerParams>(
      req, w, kTexts, [&](const Context& ctx, const UpdateCustomerParams& p) { return queries_.UpdateCustomer(ctx, p); });
}

void CustomerHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.DeleteCustomer(ctx, id); });
}

void CustomerHandler::Search(http::Request& req, http::ResponseWriter& w) {
  ServeSearch(req, w, [&](const Context& ctx, const std::string& q, Paging p) {
    return queries_.SearchCustomersByName(ctx, SearchCustomersByNameParams{q, q, p.limit, p.offset});
  });
}

}  // namespace kez

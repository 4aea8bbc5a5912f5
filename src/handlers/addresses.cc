/*
 * Serves addresses through shared record helpers: each method hands a query lambda to ServeList,
 * ServeGet, AnswerCreate or the guarded update and delete helpers, which own parsing, status codes
 * and replies. FillFromForm maps form fields onto create and update parameters; Create also takes
 * the customer from the route path. CustomerAddresses and AddAnother render fragments for page
 * scripts.
 */
#include "handlers/addresses.h"

#include "handlers/guarded_shapes.h"
#include "handlers/versioned_tables.h"
#include "pages/record_value.h"

namespace kez {
namespace {

constexpr RecordTexts kTexts{"Invalid address ID", "Address not found"};
constexpr CreateNotices kNotices{"address-not-created", "address-created"};

// The address fields of a form; ids that are missing or no number get
// `default_id`.
template <class Params>
void FillFromForm(const http::Form& form, int32_t default_id, Params* p) {
  p->name = form.Get("name");
  p->address = form.Get("address");
  p->city = form.Get("city");
  p->type = form.Get("type");
  p->postcode = form.Get("postcode");
  // Create passes 1 and Update passes 0 as `default_id`, so a missing state_id is 1 on create and
  // 0 on update; customer_id falls back to 0 in both.
  p->state_id = ParseID(form.Get("state_id")).value_or(default_id);
  p->country_id = ParseID(form.Get("country_id")).value_or(default_id);
  p->customer_id = ParseID(form.Get("customer_id")).value_or(0);
}

}  // namespace

std::unique_ptr<AddressHandler> NewAddressHandler(Queries& queries, const TemplateManager& tmpl) {
  return std::make_unique<AddressHandler>(queries, tmpl);
}

void AddressHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListAddresses(ctx, p); });
}

void AddressHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, kAddressRow,
           [&](const Context& ctx, int32_t id) { return queries_.GetAddress(ctx, id); });
}

void AddressHandler::Create(http::Request& req, http::ResponseWriter& w) {
  // The customer of the root route's path wins over the form's customer_id;
  // a path customer that is no number makes customer 0.
  std::string_view path_customer = req.Var("customerid");
  // With path customer "12", p->customer_id is 12 whatever the form says; with "abc" it is 0.
  auto fill = [&](const http::Form& form, CreateAddressParams* p) {
    FillFromForm(form, 1, p);
    if (!path_customer.empty()) p->customer_id = ParseID(path_customer).value_or(0);
  };
  CreateAddressParams params;
  // A false return means ReadFormThenJSON has already answered the request, so nothing more is
  // written.
  if (!ReadFormThenJSON(req, w, &params, fill)) return;
  AnswerCreate(req, w, tmpl_, kNotices,
               [&](const Context& ctx) { return queries_.CreateAddress(ctx, params); });
}

void AddressHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeGuardedFormOrJSONUpdate<UpdateAddressParams>(
      req, w, kTexts, queries_, kAddressRow,
      [](const http::Form& form, UpdateAddressParams* p) { FillFromForm(form, 0, p); },
      [](const Queries& q, const Context& ctx, int32_t id, UpdateAddressParams& p) {
        // The id from the route overwrites any id the body carried.
        p.id = id;
        return q.UpdateAddress(ctx, p);
      });
}

void AddressHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeGuardedByID(req, w, kTexts, queries_, kAddressRow,
                   [](const Queries& q, const Context& ctx, int32_t id) { return q.DeleteAddress(ctx, id); });
}

void AddressHandler::CustomerAddresses(http::Request& req, http::ResponseWriter& w) {
  auto customer_id = ParseID(req.Var("customerID"));
  if (!customer_id) return WriteError(w, 400, "Invalid customer ID");
  const Context& ctx = req.context();
  auto [addresses, err] = queries_.GetCustomerAddresses(ctx, *customer_id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  // Requests that IsScriptRequest rejects get the addresses as JSON with 200; script requests get
  // the "address-select" fragment.
  if (!IsScriptRequest(req)) return WriteJSON(w, 200, addresses);
  WriteFragment(w, tmpl_, "address-select", templates::RecordsValue(std::move(addresses)));
}

void AddressHandler::AddAnother(http::Request& req, http::ResponseWriter& w) {
  // The route's "increment" value goes to the template as it arrived; nothing here checks that it
  // is a number.
  WriteFragment(w, tmpl_, "address-block", templates::Value::Borrowed(req.Var("increment")));
}

// Only answers 200 with an empty body.
void AddressHandler::RemoveAnother(http::Request&, http::ResponseWriter& w) { w.WriteHeader(200); }

}  // namespace kez

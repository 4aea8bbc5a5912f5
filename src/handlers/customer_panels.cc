// The customer page's panels: its addresses as a table with the forms that
// add and edit one, its enquiries and the documents linked to it.
// Each panel is a fragment that the page loads, and reloads after a change.
#include <algorithm>
#include <string>
#include <utility>

#include "core/integers.h"
#include "handlers/record_pages.h"
#include "handlers/record_version.h"
#include "handlers/reply.h"
#include "pages/record_value.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;

namespace {

// The answer for a customer id that does not parse; each customer panel below answers it with 400.
constexpr std::string_view kInvalidCustomer = "Invalid customer ID";
// The 404 answer when the customer the id names cannot be read.
constexpr std::string_view kNoCustomer = "Customer not found";

}  // namespace

// The keys of the templates this handler renders, in one static table. Each Render call in this
// file names one of the first four.
const std::array<std::string_view, 7>& RecordPagesHandler::PageKeys() {
  static constexpr std::array<std::string_view, 7> kKeys = {
      "customers/addresses.html",    "customers/address-form.html", "customers/enquiries.html",
      "customers/documents.html",    "principles/index.html",       "principles/show.html",
      "principles/attachments.html",
  };
  return kKeys;
}

// The header is set before the template runs, so it goes out with the first bytes the template
// writes. A failed render is answered 500 with the template's message.
void RecordPagesHandler::Render(http::ResponseWriter& w, std::string_view key, const Map& data) const {
  // Fragments and pages alike are HTML; say so rather than leave it to sniffing.
  w.header().Set("Content-Type", "text/html; charset=utf-8");
  Error err = pages_.Render([&w](std::string_view s) { w.Write(s); }, key, templates::Value::Borrowed(data));
  if (!err.ok()) WriteError(w, 500, err.message());
}

// Answers the addresses panel: every address the query returns for the customer, with the customer
// id so the panel can reach its add and edit forms.
void RecordPagesHandler::CustomerAddresses(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  const Context& ctx = req.context();
  auto [rows, err] = queries_.GetCustomerAddresses(ctx, *id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("CustomerID", *id);
  data.Set("Addresses", RecordsValue(std::move(rows)));
  Render(w, "customers/addresses.html", data);
}

// The customer is read first so that a new address starts in the customer's country. A missing
// customer is answered 404 before any form is drawn. The type starts as "both".
void RecordPagesHandler::NewAddressForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  const Context& ctx = req.context();
  auto [customer, err] = queries_.GetCustomer(ctx, *id);
  if (err == NoRows()) return WriteError(w, 404, kNoCustomer);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Address address;
  address.customer_id = *id;
  address.country_id = customer.country_id;
  address.type = "both";
  RenderAddressForm(req, w, *id, RecordValue(std::move(address)), true);
}

// Answers the edit form for one address, carrying the record's version alongside it. The
// new-address form passes no version and gets the parameter's default.
void RecordPagesHandler::EditAddressForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  auto address_id = ParseID(req.Var("address"));
  if (!address_id) return WriteError(w, 400, "Invalid address ID");
  const Context& ctx = req.context();
  auto [address, err] = queries_.GetAddress(ctx, *address_id);
  // An address of another customer is not this customer's to edit.
  if (err == NoRows() || (err.ok() && address.customer_id != *id))
    return WriteError(w, 404, "Address not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  std::string version = VersionOf(address);
  RenderAddressForm(req, w, *id, RecordValue(std::move(address)), false, version);
}

// Both lists for the form's pickers are read before anything is written. A failure in either is
// answered 500 and no form is drawn.
void RecordPagesHandler::RenderAddressForm(const http::Request& req, http::ResponseWriter& w,
                                           int32_t customer_id, templates::Value address, bool is_new,
                                           const std::string& version) {
  const Context& ctx = req.context();
  auto [states, states_err] = queries_.GetAllStates(ctx);
  if (!states_err.ok()) return WriteError(w, 500, states_err.message());
  auto [countries, countries_err] = queries_.GetAllCountries(ctx);
  if (!countries_err.ok()) return WriteError(w, 500, countries_err.message());
  Map data;
  data.Set("CustomerID", customer_id);
  data.Set("Address", std::move(address));
  data.Set("IsNew", is_new);
  data.Set("Version", version);
  data.Set("States", RecordsValue(std::move(states)));
  data.Set("Countries", RecordsValue(std::move(countries)));
  Render(w, "customers/address-form.html", data);
}

void RecordPagesHandler::CustomerEnquiries(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  const Context& ctx = req.context();
  // Asks for one row more than the panel shows. With a panel of N rows, getting N+1 back proves
  // there are more: the extra row is dropped and HasMore is set.
  auto [rows, err] = links_.ListCustomerEnquiries(ctx, *id, kCustomerPanelRows + 1);
  if (!err.ok()) return WriteError(w, 500, err.message());
  bool more = rows.size() > static_cast<size_t>(kCustomerPanelRows);
  if (more) rows.resize(kCustomerPanelRows);
  Map data;
  data.Set("CustomerID", *id);
  data.Set("Enquiries", RecordsValue(std::move(rows)));
  data.Set("HasMore", more);
  Render(w, "customers/enquiries.html", data);
}

void RecordPagesHandler::CustomerDocuments(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  const Context& ctx = req.context();
  // Reads every document linked to the customer, not a limited page like the enquiries panel.
  auto [rows, err] = sales_.ListCustomerDocuments(ctx, *id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  // The list comes oldest first; the panel shows the newest.
  std::reverse(rows.begin(), rows.end());
  // The truncation runs after the reverse, so the panel keeps the newest kCustomerPanelRows
  // documents and drops the oldest.
  bool more = rows.size() > static_cast<size_t>(kCustomerPanelRows);
  if (more) rows.resize(kCustomerPanelRows);
  Map data;
  data.Set("CustomerID", *id);
  data.Set("Documents", RecordsValue(std::move(rows)));
  data.Set("HasMore", more);
  Render(w, "customers/documents.html", data);
}

}  // namespace kez

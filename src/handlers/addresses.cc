#include "handlers/addresses.h"

#include <cstdio>

#include "handlers/shapes.h"
#include "http/html_escape.h"

namespace kez {
namespace {

constexpr RecordTexts kTexts{"Invalid address ID", "Address not found"};
constexpr CreateNotices kNotices{R"(<div class="notification is-danger">Error creating address</div>)",
                                 R"(<div class="notification is-success">Address created successfully</div>)"};

// The address fields of a form; ids that are missing or no number get
// `default_id`.
template <class Params>
void FillFromForm(const http::Form& form, int32_t default_id, Params* p) {
  p->name = form.Get("name");
  p->address = form.Get("address");
  p->city = form.Get("city");
  p->type = form.Get("type");
  p->postcode = form.Get("postcode");
  p->state_id = ParseID(form.Get("state_id")).value_or(default_id);
  p->country_id = ParseID(form.Get("country_id")).value_or(default_id);
  p->customer_id = ParseID(form.Get("customer_id")).value_or(0);
}

// Text inside a single-quoted script string: quotes, backslashes, the
// characters that could end a script or an attribute early, and line
// breaks as escapes.
std::string ScriptStringEscape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char buf[8];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': case '>': case '&': case '=':
        std::snprintf(buf, sizeof buf, "\\u%04X", c);
        out += buf;
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
          // U+2028 and U+2029 end a line inside a script string.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<AddressHandler> NewAddressHandler(Queries& queries) {
  return std::make_unique<AddressHandler>(queries);
}

void AddressHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListAddresses(ctx, p); });
}

void AddressHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.GetAddress(ctx, id); });
}

void AddressHandler::Create(http::Request& req, http::ResponseWriter& w) {
  // The customer of the root route's path wins over the form's customer_id;
  // a path customer that is no number makes customer 0.
  std::string_view path_customer = req.Var("customerid");
  auto fill = [&](const http::Form& form, CreateAddressParams* p) {
    FillFromForm(form, 1, p);
    if (!path_customer.empty()) p->customer_id = ParseID(path_customer).value_or(0);
  };
  CreateAddressParams params;
  if (!ReadFormThenJSON(req, w, &params, fill)) return;
  AnswerCreate(req, w, kNotices, [&](const Context& ctx) { return queries_.CreateAddress(ctx, params); });
}

void AddressHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeFormOrJSONUpdate<UpdateAddressParams>(
      req, w, kTexts, [](const http::Form& form, UpdateAddressParams* p) { FillFromForm(form, 0, p); },
      [&](const Context& ctx, int32_t id, UpdateAddressParams& p) {
        p.id = id;
        return queries_.UpdateAddress(ctx, p);
      });
}

void AddressHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.DeleteAddress(ctx, id); });
}

void AddressHandler::CustomerAddresses(http::Request& req, http::ResponseWriter& w) {
  auto customer_id = ParseID(req.Var("customerID"));
  if (!customer_id) return WriteError(w, 400, "Invalid customer ID");
  const Context& ctx = req.context();
  auto [addresses, err] = queries_.GetCustomerAddresses(ctx, *customer_id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  if (!IsScriptRequest(req)) return WriteJSON(w, 200, addresses);
  std::string html = "<select name='address_id' class='form-control'>";
  for (const GetCustomerAddressesRow& a : addresses) {
    html += "<option value='" + std::to_string(a.id) + "'>" + http::HtmlEscape(a.name) + " - " + http::HtmlEscape(a.address) +
            "</option>";
  }
  html += "</select>";
  WriteHTML(w, html);
}

void AddressHandler::AddAnother(http::Request& req, http::ResponseWriter& w) {
  const std::string n = http::HtmlEscape(req.Var("increment"));
  const std::string in_script = http::HtmlEscape(ScriptStringEscape(req.Var("increment")));
  auto text_field = [&](std::string_view label, std::string_view field) {
    return "\t<div class=\"form-group\">\n\t\t<label>" + std::string(label) +
           "</label>\n\t\t<input type=\"text\" name=\"addresses[" + n + "][" + std::string(field) +
           "]\" class=\"form-control\">\n\t</div>\n";
  };
  std::string html = "\n<div id=\"address-" + n + "\" class=\"address-form\">\n";
  html += "\t<h4>Address " + n + "</h4>\n";
  html += text_field("Name", "name");
  html += "\t<div class=\"form-group\">\n\t\t<label>Address</label>\n\t\t<textarea name=\"addresses[" + n +
          "][address]\" class=\"form-control\"></textarea>\n\t</div>\n";
  html += text_field("City", "city");
  html += text_field("Postcode", "postcode");
  html += "\t<div class=\"form-group\">\n\t\t<label>Type</label>\n\t\t<select name=\"addresses[" + n +
          "][type]\" class=\"form-control\">\n"
          "\t\t\t<option value=\"both\">Both</option>\n"
          "\t\t\t<option value=\"bill\">Billing</option>\n"
          "\t\t\t<option value=\"ship\">Shipping</option>\n"
          "\t\t</select>\n\t</div>\n";
  html += "\t<button type=\"button\" class=\"btn btn-danger\" onclick=\"removeAddress('" + in_script +
          "')\">Remove</button>\n";
  html += "</div>\n";
  WriteHTML(w, html);
}

void AddressHandler::RemoveAnother(http::Request&, http::ResponseWriter& w) { w.WriteHeader(200); }

}  // namespace kez

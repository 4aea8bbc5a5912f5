/*
 * Serves a customer's contacts as HTML fragments and JSON: the panel that lists them, the new and
 * edit forms, the create and update posts, the option list of a contact picker, the customer's
 * defaults, an ABN check and the per-country GST panel. Handlers that take path IDs parse them
 * first and answer 400 before any query. Posted contacts go through ReadContact, which checks
 * every field before anything is stored; a refused field answers 422 with "field: reason". A
 * lookup that finds no row answers 404, and any other query error answers 500 with the query's
 * message.
 */
#include "handlers/customer_contacts.h"

#include <string>
#include <utility>

#include "core/integers.h"
#include "core/text.h"
#include "core/utf8.h"
#include "handlers/reply.h"
#include "handlers/settings_input.h"
#include "http/form.h"
#include "pages/record_value.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;

namespace {

constexpr std::string_view kInvalidCustomer = "Invalid customer ID";
constexpr std::string_view kNoCustomer = "Customer not found";
constexpr std::string_view kNoContact = "Contact not found";

// The contact form's fields and the most characters each column holds.
struct ContactField {
  std::string_view name;
  size_t max;
};

// Limits count characters as Utf8Length counts them, after trimming. Fields are checked in this
// order, so when two are too long the one listed first is reported.
constexpr std::array<ContactField, 8> kContactFields = {{
    {"first_name", 255},
    {"last_name", 255},
    {"email", 255},
    {"mobile", 64},
    {"direct_phone", 64},
    {"phone", 64},
    {"phone_extension", 16},
    {"role", 255},
}};

// An empty text gives the unset value, so a blank optional phone gives no value rather than an
// empty string; any other text is kept with its flag set.
NullableString Optional(std::string_view text) {
  if (text.empty()) return {};
  return {std::string(text), true};
}

// Fills `c` from the form; "field: reason" for the first field refused.
std::string ReadContact(const http::Form& form, CustomerContact* c) {
  // Every length is checked before any field of `c` is written, so a refused form leaves `c`
  // untouched, and a field that is too long is reported before a missing name.
  for (const ContactField& f : kContactFields) {
    std::string_view v = Trim(form.Get(f.name));
    if (Utf8Length(v) > f.max) {
      return std::string(f.name) + ": it can hold at most " + std::to_string(f.max) + " characters";
    }
  }
  auto text = [&form](std::string_view name) { return std::string(Trim(form.Get(name))); };
  c->first_name = text("first_name");
  c->last_name = text("last_name");
  c->email = text("email");
  c->mobile = Optional(text("mobile"));
  c->direct_phone = Optional(text("direct_phone"));
  c->phone = Optional(text("phone"));
  c->phone_extension = Optional(text("phone_extension"));
  c->role = text("role");
  // One of the two names is enough: "Ann" with an empty last name passes, but both empty fails.
  if (c->first_name.empty() && c->last_name.empty()) return "first_name: give the person's name";
  // A loose check, and an empty email is allowed. "ann@host" passes, while "@host" (the '@' is
  // first), "ann@" (the '@' is last) and "ann smith@host" (a space) fail.
  if (!c->email.empty()) {
    const size_t at = c->email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == c->email.size() ||
        c->email.find_first_of(" \t\r\n,;<>") != std::string::npos) {
      return "email: this is not an e-mail address";
    }
  }
  // The empty string means the whole form was accepted.
  return "";
}

}  // namespace

// Every fragment of this handler goes out as UTF-8 HTML through this one writer.
void ContactsHandler::Render(http::ResponseWriter& w, std::string_view name, const Map& data) const {
  WriteFragment(w, tmpl_, name, templates::Value::Borrowed(data), "text/html; charset=utf-8");
}

void ContactsHandler::Panel(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  auto [rows, err] = contacts_.List(req.context(), *id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("CustomerID", *id);
  data.Set("Contacts", RecordsValue(std::move(rows)));
  Render(w, "contacts-panel", data);
}

// The customer must exist (404 otherwise) so that the form can show its name; the blank contact
// carries only the customer's id.
void ContactsHandler::NewForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  auto [customer, err] = queries_.GetCustomer(req.context(), *id);
  if (err == NoRows()) return WriteError(w, 404, kNoCustomer);
  if (!err.ok()) return WriteError(w, 500, err.message());
  CustomerContact contact;
  contact.customer_id = *id;
  Map data;
  data.Set("CustomerID", *id);
  data.Set("CustomerName", customer.name);
  data.Set("Contact", RecordValue(std::move(contact)));
  data.Set("IsNew", true);
  // Spot is true only for the exact query value "1". Create reads the posted form's spot field to
  // answer with the option list instead of 204.
  data.Set("Spot", http::QueryValue(req, "spot") == "1");
  Render(w, "contact-form", data);
}

void ContactsHandler::EditForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  auto contact_id = ParseID(req.Var("contact"));
  if (!contact_id) return WriteError(w, 400, "Invalid contact ID");
  auto [contact, err] = contacts_.Get(req.context(), *id, *contact_id);
  if (err == NoRows()) return WriteError(w, 404, kNoContact);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("CustomerID", *id);
  data.Set("Contact", RecordValue(std::move(contact)));
  data.Set("IsNew", false);
  // Edit forms never set Spot, and Update always answers 204.
  data.Set("Spot", false);
  Render(w, "contact-form", data);
}

void ContactsHandler::Create(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  http::Form form;
  // The form is checked before the customer is looked up, so a bad form for a missing customer
  // answers 422, not 404.
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  CustomerContact contact;
  if (std::string problem = ReadContact(form, &contact); !problem.empty()) return WriteError(w, 422, problem);
  const Context& ctx = req.context();
  auto [customer, err] = queries_.GetCustomer(ctx, *id);
  if (err == NoRows()) return WriteError(w, 404, kNoCustomer);
  if (!err.ok()) return WriteError(w, 500, err.message());
  contact.customer_id = *id;
  // The insert runs under the background context; the customer check above used the request's
  // context.
  auto [person, add_err] = contacts_.Add(Context::Background(), contact);
  if (!add_err.ok()) return WriteError(w, 500, add_err.message());
  // With spot=1 the reply is the customer's option list, with the id that Add returned selected.
  if (form.Get("spot") == "1") return RenderOptions(req, w, *id, person);
  WriteNoContent(w);
}

void ContactsHandler::Update(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  auto contact_id = ParseID(req.Var("contact"));
  if (!contact_id) return WriteError(w, 400, "Invalid contact ID");
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  CustomerContact contact;
  if (std::string problem = ReadContact(form, &contact); !problem.empty()) return WriteError(w, 422, problem);
  const Context& ctx = req.context();
  auto [stored, err] = contacts_.Get(ctx, *id, *contact_id);
  if (err == NoRows()) return WriteError(w, 404, kNoContact);
  if (!err.ok()) return WriteError(w, 500, err.message());
  // The ids come only from the path; ReadContact sets neither of them.
  contact.id = *contact_id;
  contact.customer_id = *id;
  if (Error e = contacts_.Update(Context::Background(), contact); !e.ok())
    return WriteError(w, 500, e.message());
  WriteNoContent(w);
}

// A `selected` of 0 stands for no selection: Options passes 0 when none is asked for, and the
// extra entry below needs a positive id.
void ContactsHandler::RenderOptions(http::Request& req, http::ResponseWriter& w, int32_t customer_id,
                                    int32_t selected) {
  const Context& ctx = req.context();
  auto [rows, err] = contacts_.List(ctx, customer_id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  bool listed = false;
  // Whether the selected person is among the customer's current contacts.
  for (const CustomerContact& c : rows) listed = listed || c.id == selected;
  Map data;
  // A record that names someone who is not (or no longer) the customer's
  // contact keeps that person, shown apart, so that saving it changes nothing.
  if (selected > 0 && !listed) {
    // When GetUser fails, the options render without the extra entry. The label joins the two
    // names with one space, so "Ann" with an empty last name shows as "Ann ".
    auto [user, user_err] = queries_.GetUser(ctx, selected);
    if (user_err.ok()) {
      Map other;
      other.Set("ID", selected);
      other.Set("Name", user.first_name + " " + user.last_name);
      data.Set("Other", std::move(other));
    }
  }
  data.Set("Selected", selected);
  data.Set("Contacts", RecordsValue(std::move(rows)));
  Render(w, "contact-options", data);
}

void ContactsHandler::Options(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  // An absent or empty `selected` means none (0); a value that is present but does not parse is
  // refused, not ignored.
  int32_t selected = 0;
  if (std::string s = http::QueryValue(req, "selected"); !s.empty()) {
    auto parsed = ParseID(s);
    if (!parsed) return WriteError(w, 400, "Invalid contact ID");
    selected = *parsed;
  }
  RenderOptions(req, w, *id, selected);
}

// No row for the customer answers 404; otherwise the defaults record goes out as JSON with status
// 200.
void ContactsHandler::Defaults(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidCustomer);
  auto [defaults, err] = contacts_.Defaults(req.context(), *id);
  if (err == NoRows()) return WriteError(w, 404, kNoCustomer);
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, defaults);
}

// Renders only what AbnProblem says of the `abn` query value; it reads nothing from the database.
void ContactsHandler::AbnCheck(http::Request& req, http::ResponseWriter& w) {
  Map data;
  data.Set("Problem", AbnProblem(http::QueryValue(req, "abn")));
  Render(w, "abn-check", data);
}

void ContactsHandler::CountryGstPanel(http::Request& req, http::ResponseWriter& w) {
  auto [rows, err] = contacts_.ListCountryGst(req.context());
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("Countries", RecordsValue(std::move(rows)));
  Render(w, "country-gst", data);
}

void ContactsHandler::SetCountryGst(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid country ID");
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  const std::string_view gst = form.Get("gst");
  // Only the exact texts "0" and "1" are taken; "true", "yes" or " 1" answer 422.
  if (gst != "0" && gst != "1") return WriteError(w, 422, "gst: give 1 or 0");
  auto [country, err] = queries_.GetCountry(req.context(), *id);
  if (err == NoRows()) return WriteError(w, 404, "Country not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  // The country must exist first, so a missing one answers 404. The write then runs under the
  // background context, like the contact writes.
  if (Error e = contacts_.SetCountryGst(Context::Background(), *id, gst == "1"); !e.ok()) {
    return WriteError(w, 500, e.message());
  }
  WriteNoContent(w);
}

}  // namespace kez

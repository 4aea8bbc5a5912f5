/*
 * Serves the HTML desk where documents are started and revised. NewForm gathers the kinds, staff,
 * principles and, for an enquiry, the customer's addresses with the enquiry's own chosen to start
 * with. Create and Revise check the form fields and then hand the work to the sale desk under the
 * background context. They map its problem kinds to a redirect to the new document, a 404 or a
 * refusal. Refuse gives plain clients a 400 and htmx a "desk-refusal" fragment. PdfFile reports
 * whether a document's PDF is already in the output directory, and the option fragments refill the
 * form's pickers.
 */
#include "handlers/document_desk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/integers.h"
#include "core/log.h"
#include "core/text.h"
#include "handlers/document.h"
#include "handlers/reply.h"
#include "http/form.h"
#include "pages/record_value.h"
#include "printouts/layout_text.h"
#include "sales/address_text.h"

namespace kez {

using sales::AddressText;
using sales::TownLine;
using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;
using templates::Value;

namespace {

// `value` is the type text that forms send and the sale desk receives; `name` is the label shown
// for it.
struct Kind {
  const char* value;
  const char* name;
};
// The order of this table is the order of the kind picker in the new form.
constexpr Kind kKinds[] = {{"quote", "Quote"},
                           {"invoice", "Invoice"},
                           {"purchaseOrder", "Purchase order"},
                           {"orderAck", "Order acknowledgement"},
                           {"packingList", "Packing list"}};

bool IsKnownKind(std::string_view kind) {
  return std::any_of(std::begin(kKinds), std::end(kKinds), [&](const Kind& k) { return kind == k.value; });
}

// Customer contacts share the users table; only staff own documents.
bool IsStaff(const GetAllUsersRow& user) { return user.enabled && user.type.value != "contact"; }

// The staff who may be named as making a document; once someone has signed
// in, that is they alone (SignedIn tells the form to offer no other choice).
Value StaffValue(std::vector<GetAllUsersRow> users, const http::Request& req, Map& data) {
  // Once someone has signed in, the list keeps only that user, even when disabled or a contact. If
  // their id is not among the users, the list is empty.
  if (req.actor) {
    int32_t own = req.actor->user_id;
    std::erase_if(users, [own](const GetAllUsersRow& u) { return u.id != own; });
    data.Set("SignedIn", true);
  } else {
    // With no one signed in, every enabled user who is not a contact may be chosen.
    std::erase_if(users, [](const GetAllUsersRow& u) { return !IsStaff(u); });
  }
  return RecordsValue(std::move(users));
}

// The user named as making a document: the signed-in user, else the form's choice.
std::optional<int32_t> ActingUser(const http::Request& req, std::string_view chosen) {
  // A signed-in user always overrides whatever the form chose.
  if (req.actor) return req.actor->user_id;
  return ParseID(chosen);
}

std::string Trimmed(std::string_view s) { return std::string(Trim(s, " \t\r\n")); }

// A text that is empty or only whitespace becomes NULL; any other text is stored trimmed.
NullableString OptionalText(std::string_view s) {
  std::string text = Trimmed(s);
  if (text.empty()) return {};
  return {std::move(text), true};
}

// Any type other than "bill" or "ship", "both" included, reads as serving both.
std::string AddressUse(const std::string& type) {
  if (type == "bill") return "billing";
  if (type == "ship") return "shipping";
  return "billing and shipping";
}

// One <option> of an address picker: a label, and the texts that the form
// copies into its "Bill to" and "Ship to" boxes.
Value AddressChoices(const std::string& customer, const std::vector<GetCustomerAddressesRow>& rows) {
  std::vector<Value> list;
  for (const GetCustomerAddressesRow& a : rows) {
    Map m;
    m.Set("ID", a.id);
    // Example: name "Depot", address "1 Main St", a town line of "Springfield" and type "ship"
    // give "Depot — 1 Main St, Springfield (shipping)". With no name, the label starts at the
    // address.
    std::string label = a.name.empty() ? a.address : a.name + " — " + a.address;
    if (std::string town = TownLine(a); !town.empty()) label += ", " + town;
    m.Set("Label", label + " (" + AddressUse(a.type) + ")");
    m.Set("BillText", AddressText(customer, a, false));
    m.Set("ShipText", AddressText(customer, a, true));
    list.emplace_back(std::move(m));
  }
  return Value(std::move(list));
}

// Keeps letters, digits and "-_.~", and writes every other byte as % with two uppercase hex
// digits. A space becomes "%20", and each byte of a multibyte character is encoded on its own.
std::string PercentEncodePath(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kUpperHexDigits[c >> 4];
      out += kUpperHexDigits[c & 15];
    }
  }
  return out;
}

// 1023 gives "1023 bytes", 1536 gives "1.5 KB", and 1048576 gives "1.0 MB".
std::string SizeText(off_t bytes) {
  char buf[32];
  if (bytes < 1024) {
    std::snprintf(buf, sizeof buf, "%lld bytes", static_cast<long long>(bytes));
  } else if (bytes < 1024 * 1024) {
    std::snprintf(buf, sizeof buf, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return buf;
}

std::string UtcText(time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
  return buf;
}

// Sends the browser to the new document's view: htmx follows HX-Redirect, a
// plain form post a 303.
void GoToDocument(const http::Request& req, http::ResponseWriter& w, int64_t id) {
  // Both ways of answering send the browser to this same view address.
  std::string view = "/documents/view/" + std::to_string(id);
  if (IsPartialRequest(req)) {
    w.header().Set("HX-Redirect", view);
    // An empty body: htmx acts on the header alone.
    return WriteHTML(w, "");
  }
  w.header().Set("Location", view);
  w.WriteHeader(303);
}

}  // namespace

std::unique_ptr<DocumentDeskHandler> NewDocumentDeskHandler(Queries& queries, const TemplateManager& tmpl,
                                                            PdfOutputDir pdf_output_dir,
                                                            const sales::SaleDesk& sale_desk) {
  return std::make_unique<DocumentDeskHandler>(queries, tmpl, std::move(pdf_output_dir), sale_desk);
}

void DocumentDeskHandler::RenderFragment(http::ResponseWriter& w, std::string_view name,
                                         const Map& data) const {
  WriteFragment(w, tmpl_, name, Value::Borrowed(data), "text/html; charset=utf-8");
}

// A plain request gets the message as a 400 error, while htmx gets it inside a "desk-refusal"
// fragment.
void DocumentDeskHandler::Refuse(const http::Request& req, http::ResponseWriter& w,
                                 const std::string& message) const {
  if (!IsPartialRequest(req)) return WriteError(w, 400, message);
  WriteFragment(w, tmpl_, "desk-refusal", Value::Borrowed(message));
}

void DocumentDeskHandler::NewForm(http::Request& req, http::ResponseWriter& w) {
  const Context& ctx = req.context();
  std::string type = http::QueryValue(req, "type");
  // A missing or unknown kind starts the form as a quote.
  if (!IsKnownKind(type)) type = "quote";
  auto [users, users_err] = queries_.GetAllUsers(ctx);
  if (!users_err.ok()) return WriteError(w, 500, users_err.message());

  // `data` must exist before StaffValue runs, because StaffValue sets SignedIn into it.
  Map data;
  std::vector<Value> kinds;
  for (const Kind& k : kKinds) {
    Map m;
    m.Set("Value", k.value);
    m.Set("Name", k.name);
    kinds.emplace_back(std::move(m));
  }
  data.Set("Kinds", Value(std::move(kinds)));
  data.Set("DocType", type);
  data.Set("Users", StaffValue(std::move(users), req, data));
  auto [principles, principles_err] = queries_.GetAllPrinciples(ctx);
  if (!principles_err.ok()) return WriteError(w, 500, principles_err.message());
  data.Set("Principles", RecordsValue(std::move(principles)));
  // These defaults keep every key present for a form opened without an enquiry; the enquiry branch
  // overwrites them.
  for (const char* key : {"BillTo", "ShipTo"}) data.Set(key, "");
  data.Set("BillToID", 0);
  data.Set("ShipToID", 0);

  std::string enquiry_text = http::QueryValue(req, "enquiry_id");
  if (!enquiry_text.empty()) {
    auto id = ParseID(enquiry_text);
    if (!id) return WriteError(w, 400, "Invalid enquiry ID");
    auto [enquiry, err] = queries_.GetEnquiry(ctx, *id);
    // Any failure to read the enquiry is answered 404.
    if (!err.ok()) return WriteError(w, 404, "Enquiry not found");
    // Not a structured binding: the lambda below refers to the addresses,
    // which older compilers refuse for a binding.
    auto found = queries_.GetCustomerAddresses(ctx, enquiry.customer_id);
    if (!found.error.ok()) return WriteError(w, 500, found.error.message());
    const auto& addresses = found.value;
    const std::string customer = enquiry.customer_name.String;
    data.Set("CustomerID", enquiry.customer_id);
    data.Set("CustomerName", customer);
    data.Set("Addresses", AddressChoices(customer, addresses));
    // The enquiry's own addresses are chosen to start with.
    auto text_of = [&](const NullableInt32& id, bool ship) {
      for (const auto& a : addresses) {
        if (id.Valid && a.id == id.Int32) return AddressText(customer, a, ship);
      }
      return std::string();
    };
    // A NULL address id is shown as 0, the same as no choice.
    data.Set("BillToID", enquiry.billing_address_id.Valid ? enquiry.billing_address_id.Int32 : 0);
    data.Set("ShipToID", enquiry.shipping_address_id.Valid ? enquiry.shipping_address_id.Int32 : 0);
    data.Set("BillTo", text_of(enquiry.billing_address_id, false));
    data.Set("ShipTo", text_of(enquiry.shipping_address_id, true));
    data.Set("Enquiry", RecordValue(std::move(enquiry)));
  }
  RenderFragment(w, "desk-new-form", data);
}

void DocumentDeskHandler::Create(http::Request& req, http::ResponseWriter& w) {
  http::Form form;
  // A form that does not parse is answered with a plain 400, even for htmx.
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  const Context& ctx = req.context();

  std::string type(form.Get("type"));
  if (!IsKnownKind(type)) return Refuse(req, w, "Choose the kind of document.");
  auto user_id = ActingUser(req, form.Get("user_id"));
  if (!user_id) return Refuse(req, w, "Choose who is creating the document.");
  // The user is looked up only to prove it exists; any read failure is treated as an unknown user.
  if (auto [user, err] = queries_.GetUser(ctx, *user_id); !err.ok()) {
    return Refuse(req, w, "The chosen user does not exist; choose another.");
  }
  // An empty reference takes the next number of the kind's series.
  std::string reference = Trimmed(form.Get("kez_reference"));
  if (reference.find_first_of("/\\") != std::string::npos) {
    return Refuse(req, w, "A reference cannot contain / or \\, because it names the PDF file.");
  }
  int32_t revision = 0;
  if (std::string_view text = form.Get("revision"); !text.empty()) {
    auto parsed = ParseID(text);
    // An empty revision means 0; any other text must parse to a number that is not negative.
    if (!parsed || *parsed < 0) return Refuse(req, w, "The revision must be a whole number, 0 or more.");
    revision = *parsed;
  }
  sales::BlankInput in;
  in.type = type;
  in.reference = reference;
  in.user_id = *user_id;
  in.revision = revision;
  if (std::string_view enquiry = form.Get("enquiry_id"); !enquiry.empty()) {
    auto parsed = ParseID(enquiry);
    // A chosen id that does not parse is refused with the same text as one that names nothing.
    if (!parsed) return Refuse(req, w, "The chosen enquiry does not exist; choose another.");
    in.enquiry_id = *parsed;
  }
  if (std::string_view principle = form.Get("principle_id"); !principle.empty()) {
    auto parsed = ParseID(principle);
    if (!parsed) return Refuse(req, w, "The chosen principle does not exist; choose another.");
    in.principle_id = *parsed;
  }
  in.shipping_details = OptionalText(form.Get("shipping_details"));
  in.bill_to = OptionalText(form.Get("bill_to"));
  in.ship_to = OptionalText(form.Get("ship_to"));
  // Runs under the background context, so a creation that has begun finishes even when the client
  // leaves.
  auto made = sale_desk_.CreateBlank(Context::Background(), in);
  switch (made.problem.kind) {
    case sales::Problem::Kind::kNone: return GoToDocument(req, w, made.value);
    case sales::Problem::Kind::kInvalid:
    case sales::Problem::Kind::kNotFound:
    // These problems carry a message meant for the user, so it is shown as it stands.
    case sales::Problem::Kind::kConflict: return Refuse(req, w, made.problem.message);
    case sales::Problem::Kind::kInternal: break;
  }
  // An internal problem is logged and still answered as a refusal, with the sale desk's message
  // attached.
  Log(LogLevel::kError, "Error creating document: " + made.problem.message);
  Refuse(req, w, "The document could not be saved: " + made.problem.message);
}

void DocumentDeskHandler::Revise(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid document ID");
  http::Form form;
  if (Error err = form.Parse(req); !err.ok()) return WriteError(w, 400, err.message());
  // With no one signed in and no choice in the form, no user is passed and the choice is left to
  // the sale desk.
  std::optional<int32_t> user_id;
  if (req.actor) {
    user_id = req.actor->user_id;
  } else if (std::string_view chosen = form.Get("user_id"); !chosen.empty()) {
    auto parsed = ParseID(chosen);
    if (!parsed) return Refuse(req, w, "The chosen user does not exist; choose another.");
    user_id = *parsed;
  }
  auto made = sale_desk_.Revise(Context::Background(), *id, user_id);
  switch (made.problem.kind) {
    case sales::Problem::Kind::kNone: return GoToDocument(req, w, made.value);
    // A missing document gets a plain 404, even for htmx.
    case sales::Problem::Kind::kNotFound: return WriteError(w, 404, "Document not found");
    // An invalid revision is always reported as an unknown user, whatever the sale desk's own
    // message says.
    case sales::Problem::Kind::kInvalid:
      return Refuse(req, w, "The chosen user does not exist; choose another.");
    case sales::Problem::Kind::kConflict: return Refuse(req, w, made.problem.message);
    case sales::Problem::Kind::kInternal: break;
  }
  Log(LogLevel::kError, "Error creating document: " + made.problem.message);
  Refuse(req, w, "The revision could not be saved: " + made.problem.message);
}

void DocumentDeskHandler::PdfFile(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid document ID");
  const Context& ctx = req.context();
  auto [doc, err] = queries_.GetDocument(ctx, *id);
  if (!err.ok()) return WriteError(w, 404, "Document not found");

  Map data;
  data.Set("DocumentID", *id);
  data.Set("Generated", http::QueryValue(req, "generated") == "1");
  std::string name;
  // Only quotes and purchase orders get a file name. A purchase order also needs its order record,
  // and without one the panel shows a problem instead of a file.
  if (doc.type == DocumentsType::kQuote) {
    name = pdf::QuoteFileName(doc);
  } else if (doc.type == DocumentsType::kPurchaseOrder) {
    auto [order, order_err] = queries_.GetPurchaseOrderByDocumentID(ctx, *id);
    if (order_err.ok()) {
      name = pdf::PurchaseOrderFileName(order, doc);
    } else {
      data.Set("Problem", "No purchase order is recorded for this document yet, so it has no PDF.");
    }
  } else {
    data.Set("Problem", "Only quotes and purchase orders are printed as PDF.");
  }
  data.Set("CanPrint", doc.type == DocumentsType::kQuote || doc.type == DocumentsType::kPurchaseOrder);
  if (!name.empty()) {
    data.Set("FileName", name);
    struct stat st {};
    // The directory is read from the setting on every call, so a changed setting applies to the
    // next request.
    std::string path = pdf_output_dir_() + "/" + name;
    // A name holding a path separator is never looked up, so only a regular file directly inside
    // the directory counts as existing.
    if (name.find_first_of("/\\") == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      data.Set("Exists", true);
      data.Set("Size", SizeText(st.st_size));
      data.Set("Modified", UtcText(st.st_mtime));
      // The modification time in the address makes the preview show the
      // file just written rather than a cached copy.
      data.Set("URL", "/pdf/" + PercentEncodePath(name) + "?v=" + std::to_string(st.st_mtime));
    }
  }
  RenderFragment(w, "desk-pdf-file", data);
}

// Answers the user picker alone, narrowed by StaffValue in the same way as in the new form.
void DocumentDeskHandler::UserOptions(http::Request& req, http::ResponseWriter& w) {
  const Context& ctx = req.context();
  auto [users, err] = queries_.GetAllUsers(ctx);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("Users", StaffValue(std::move(users), req, data));
  RenderFragment(w, "desk-user-options", data);
}

void DocumentDeskHandler::AddressOptions(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("customerID"));
  if (!id) return WriteError(w, 400, "Invalid customer ID");
  const Context& ctx = req.context();
  auto [customer, err] = queries_.GetCustomer(ctx, *id);
  // Any failure to read the customer is answered 404.
  if (!err.ok()) return WriteError(w, 404, "Customer not found");
  auto [addresses, addr_err] = queries_.GetCustomerAddresses(ctx, *id);
  if (!addr_err.ok()) return WriteError(w, 500, addr_err.message());
  Map data;
  // The customer's name heads each address text, as in the new form.
  data.Set("Addresses", AddressChoices(customer.name, addresses));
  RenderFragment(w, "desk-address-options", data);
}

}  // namespace kez

/*
 * Serves the sale pages as HTML fragments for htmx. Each handler parses the path id, reads the
 * form, sends any write to the sale desk, and answers with a rendered fragment or sends the
 * browser on to the resulting document. Most refusals go through Refuse, which shows a notice for
 * htmx and a plain-text error otherwise. The convert offer and the header form rebuild their own
 * fragment so the user's input stays on screen. WritePanel builds the sale box from the desk's
 * links, the documents row and the optional sale row, and embeds the same header digest that the
 * save-time check recomputes.
 */
#include "handlers/sale_pages.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/integers.h"
#include "core/log.h"
#include "handlers/record_version.h"
#include "handlers/reply.h"
#include "handlers/sale_input.h"
#include "handlers/sale_replies.h"
#include "handlers/sale_versions.h"
#include "pages/record_value.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;
using templates::Value;

namespace {

using Kind = sales::Problem::Kind;

// The kinds a document may be made into, in the order the buttons show them.
struct Conversion {
  const char* type;
  const char* label;
};
// Converts decides which of these a type offers, so a new entry here is offered from quote and
// orderAck unless Converts gets a rule for it.
constexpr Conversion kConversions[] = {{"orderAck", "Order acknowledgement"},
                                       {"invoice", "Invoice"},
                                       {"packingList", "Packing list"},
                                       {"purchaseOrder", "Purchase orders"}};

// A quote converts to all four kinds, an order acknowledgement to every kind but itself, and any
// other type to nothing. For example, "invoice" gives false for all four, so its box shows no
// convert buttons.
bool Converts(std::string_view from, std::string_view to) {
  if (to == "orderAck") return from == "quote";
  return from == "quote" || from == "orderAck";
}

// Builds the {Type, Label} list for the buttons, in kConversions order, and returns an empty list
// when nothing converts. For "orderAck" it holds invoice, packing list and purchase orders.
Value ConversionsOf(std::string_view type) {
  std::vector<Value> list;
  for (const Conversion& c : kConversions) {
    if (!Converts(type, c.type)) continue;
    Map m;
    m.Set("Type", c.type);
    m.Set("Label", c.label);
    list.emplace_back(std::move(m));
  }
  return Value(std::move(list));
}

}  // namespace

std::unique_ptr<SalePagesHandler> NewSalePagesHandler(const sales::SaleDesk& desk, Queries& queries, DBTX& db,
                                                      const TemplateManager& tmpl) {
  return std::make_unique<SalePagesHandler>(desk, queries, db, tmpl);
}

// UpdateHeader calls WriteFragment directly instead of this, because it must choose the status.
void SalePagesHandler::Fragment(http::ResponseWriter& w, std::string_view name, const Map& data) const {
  WriteFragment(w, tmpl_, name, Value::Borrowed(data), "text/html; charset=utf-8");
}

void SalePagesHandler::Refuse(const http::Request& req, http::ResponseWriter& w,
                              const sales::Problem& problem) const {
  // Internal problems are logged and never shown as a notice: they always get a plain error, which
  // ProblemStatus makes 500.
  if (problem.kind == Kind::kInternal) Log("Sale desk: " + problem.message);
  if (!IsPartialRequest(req) || problem.kind == Kind::kInternal) {
    return WriteError(w, ProblemStatus(problem.kind), problem.message);
  }
  Map data;
  // A conflict shows as a warning, and every other refusal shows as danger.
  data.Set("Kind", problem.kind == Kind::kConflict ? "warning" : "danger");
  data.Set("Message", ProblemSentence(problem));
  Fragment(w, "sale-notice", data);
}

// ---- an enquiry's documents ------------------------------------------------

void SalePagesHandler::EnquiryDocuments(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid enquiry ID");
  const Context& ctx = req.context();
  // Listings read the statements directly; writes below go through the desk.
  auto [rows, err] = statements_.ListEnquiryDocuments(ctx, *id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("EnquiryID", *id);
  data.Set("Documents", RecordsValue(std::move(rows)));
  Fragment(w, "sale-enquiry-documents", data);
}

void SalePagesHandler::CreateQuote(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid enquiry ID");
  auto [user_id, problem] = ReadUserID(req);
  // ReadUserID may succeed with no user. A quote needs one, so that case becomes an invalid
  // problem on user_id and is answered like the reader's own refusals.
  if (problem.ok() && !user_id) {
    problem = {Kind::kInvalid, "user_id", "Choose who is creating the quote."};
  }
  if (!problem.ok()) return Refuse(req, w, problem);
  auto made = desk_.CreateQuote(Context::Background(), *id, user_id);
  if (!made.problem.ok()) return Refuse(req, w, made.problem);
  SendToDocument(req, w, made.value);
}

// ---- a document's sale box ---------------------------------------------------

void SalePagesHandler::WritePanel(const http::Request& req, http::ResponseWriter& w, int32_t document_id,
                                  Map data) const {
  const Context& ctx = req.context();
  // A refusal from the desk's links is a plain error even for htmx, because there is no box yet to
  // hold a notice.
  auto [links, problem] = desk_.GetLinks(ctx, document_id);
  if (!problem.ok()) return WriteError(w, ProblemStatus(problem.kind), problem.message);
  auto [doc, doc_err] = queries_.GetDocument(ctx, document_id);
  // A missing documents row answers 404; any other read error answers 500.
  if (!doc_err.ok()) return WriteError(w, doc_err == NoRows() ? 404 : 500, doc_err.message());
  auto [sale, sale_err] = statements_.GetSale(ctx, document_id);
  // A document with no sale row is still shown. known is then false, and the form falls back to
  // empty text with GST on, the same defaults HeaderPairs uses.
  const bool known = sale_err.ok();
  if (!known && !(sale_err == NoRows())) return WriteError(w, 500, sale_err.message());

  // Copied before the members of links are moved into template values below.
  const std::string type = links.document.type.value;
  data.Set("DocumentID", document_id);
  data.Set("Type", type);
  data.Set("Reference", doc.kez_reference);
  data.Set("Known", known);
  // Issued needs both a sale row and the issued state, so a document without a sale row is never
  // shown as issued.
  data.Set("Issued", known && sale.state == kIssuedState);
  if (known && sale.issued_at.Valid) data.Set("IssuedAt", sale.issued_at.Time);
  if (links.enquiry) data.Set("Enquiry", RecordValue(std::move(*links.enquiry)));
  std::string customer_name;
  // The name is taken before the record is moved into its template value, so the form below still
  // has it.
  if (links.customer) {
    customer_name = links.customer->name;
    data.Set("Customer", RecordValue(std::move(*links.customer)));
  }
  if (links.source) data.Set("Source", RecordValue(std::move(*links.source)));
  data.Set("Derived", RecordsValue(std::move(links.derived)));
  data.Set("Conversions", ConversionsOf(type));

  // The details form starts from what is stored.
  Map header;
  header.Set("DocumentID", document_id);
  header.Set("Reference", doc.kez_reference);
  // The document's own customer column as text, or empty when it is NULL.
  header.Set("CustomerID", links.document.customer_id.Valid ? std::to_string(links.document.customer_id.Int32)
                                                            : std::string());
  header.Set("CustomerName", customer_name);
  header.Set("Contact", known ? sale.contact : std::string());
  header.Set("BillTo", TextOf(doc.bill_to));
  header.Set("ShipTo", TextOf(doc.ship_to));
  header.Set("ShippingDetails", TextOf(doc.shipping_details));
  header.Set("Gst", known ? sale.gst : true);
  header.Set("Comments", known ? sale.comments : std::string());
  header.Set("CommercialComments", known ? sale.commercial_comments : std::string());
  // A fresh form has no errors; UpdateHeader fills this map when a save is refused.
  header.Set("Errors", Value(Map()));
  // The sale row is passed only when it exists, exactly as HeaderUnchanged does at save time. An
  // untouched form therefore carries the version that the check recomputes.
  header.Set("Version", HeaderVersion(doc, known ? &sale : nullptr));
  data.Set("Header", Value(std::move(header)));
  Fragment(w, "sale-panel", data);
}

void SalePagesHandler::Panel(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  WritePanel(req, w, *id, Map());
}

void SalePagesHandler::Convert(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  auto [in, problem] = ReadConvertInput(req);
  // A conversion also needs a user, and a missing one is refused on user_id before the desk is
  // asked.
  if (problem.ok() && !in.user_id) {
    problem = {Kind::kInvalid, "user_id", "Choose who is making the document."};
  }
  if (!problem.ok()) return Refuse(req, w, problem);
  auto made = desk_.Convert(Context::Background(), *id, in);
  // Only an htmx request that was not already a repeat can get the offer. A request sent with
  // again set never gets it a second time; its conflict goes to Refuse.
  if (made.problem.kind == Kind::kConflict && IsPartialRequest(req) && !in.again) {
    // Offer another only when the refusal is that one was made already;
    // the other refusals (a kind that does not convert, nothing to order)
    // would refuse again.
    auto [derived, err] = statements_.ListDerivedDocuments(req.context(), *id);
    // Not a structured binding in the lambda: clang refuses to capture one.
    const std::string& type = in.type;
    // Keeps only the derived documents of the requested kind. If the list read failed or nothing
    // matches, the offer is dropped and the conflict is refused as usual.
    std::erase_if(derived, [&type](const SaleDocumentRow& d) { return d.type.value != type; });
    if (err.ok() && !derived.empty()) {
      Map data;
      data.Set("DocumentID", *id);
      data.Set("Message", ProblemSentence(made.problem));
      data.Set("Type", in.type);
      data.Set("UserID", *in.user_id);
      data.Set("Existing", RecordsValue(std::move(derived)));
      // The fragment carries the type and the user, so the user can ask again for another
      // document.
      return Fragment(w, "sale-convert-again", data);
    }
  }
  if (!made.problem.ok()) return Refuse(req, w, made.problem);
  // A single result, or a plain form post, goes to the page of the first made document. A plain
  // post that made several therefore lands on the first.
  if (made.value.size() == 1 || !IsPartialRequest(req)) return SendToDocument(req, w, made.value.front());
  // Several purchase orders: the box lists them, for the user to open each.
  std::vector<SaleDocumentRow> rows;
  // Each made document is read back for the list, and one failed read answers 500 for the whole
  // reply.
  for (int32_t made_id : made.value) {
    auto [row, err] = statements_.GetSaleDocument(req.context(), made_id);
    if (!err.ok()) return WriteError(w, 500, err.message());
    rows.push_back(std::move(row));
  }
  Map data;
  data.Set("Made", RecordsValue(std::move(rows)));
  // These headers make htmx put the refreshed box, with the Made list on top, inside #sale-panel,
  // whatever element the button aimed at.
  w.header().Set("HX-Retarget", "#sale-panel");
  w.header().Set("HX-Reswap", "innerHTML");
  WritePanel(req, w, *id, std::move(data));
}

void SalePagesHandler::Issue(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  // Issuing takes no input, and success sends the browser back to the same document.
  if (sales::Problem p = desk_.Issue(Context::Background(), *id); !p.ok()) return Refuse(req, w, p);
  SendToDocument(req, w, *id);
}

void SalePagesHandler::UpdateHeader(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  auto [in, problem] = ReadHeaderInput(req);
  StaleSave stale;
  // With no version from the page, no check is attached to the input.
  std::string version = SeenPageVersion(req);
  // The check holds a pointer to stale, and the desk runs it inside its own transaction during
  // UpdateHeader. stale lives until this function returns, so it outlasts the save.
  if (!version.empty()) in.unchanged = HeaderUnchanged(*id, version, in, &stale);
  // Input the reader refused is never sent to the desk, but the form below still shows what was
  // read.
  if (problem.ok()) problem = desk_.UpdateHeader(Context::Background(), *id, in);
  if (problem.ok()) return SendToDocument(req, w, *id);
  // The form comes back only for htmx requests that were refused on a field or because the stored
  // details changed. Everything else goes through Refuse.
  if (!IsPartialRequest(req) || (problem.kind != Kind::kInvalid && !stale.stale()))
    return Refuse(req, w, problem);
  // The form again, as the user filled it, with the refusal beside its field.
  Map header;
  header.Set("DocumentID", *id);
  header.Set("Open", true);
  header.Set("Reference", in.reference.value_or(""));
  header.Set("CustomerID", in.customer_id ? std::to_string(*in.customer_id) : std::string());
  std::string customer_name;
  if (in.customer_id) {
    if (auto [c, err] = queries_.GetCustomer(req.context(), *in.customer_id); err.ok())
      customer_name = c.name;
  }
  header.Set("CustomerName", customer_name);
  header.Set("Contact", in.contact.value_or(""));
  header.Set("BillTo", in.bill_to.value_or(""));
  header.Set("ShipTo", in.ship_to.value_or(""));
  header.Set("ShippingDetails", in.shipping_details.value_or(""));
  header.Set("Gst", in.gst.value_or(true));
  header.Set("Comments", in.comments.value_or(""));
  header.Set("CommercialComments", in.commercial_comments.value_or(""));
  Map errors;
  // The desk names the column kez_reference while the form calls the field reference. A problem on
  // no field, or on body, goes in a message at the top instead of beside a field.
  std::string field = problem.field == "kez_reference" ? "reference" : problem.field;
  if (field.empty() || field == "body") {
    header.Set("Message", ProblemSentence(problem));
  } else {
    errors.Set(field, ProblemSentence(problem));
  }
  header.Set("Errors", Value(std::move(errors)));
  // After a stale refusal the form carries the newer stored version, so a second save goes over
  // it. Otherwise it keeps the version the user started from.
  header.Set("Version", stale.stale() ? stale.current : version);
  header.Set("Theirs", stale.theirs);
  // The reply replaces the whole header form; its status is 409 for a stale save and 200 for a
  // field refusal.
  w.header().Set("HX-Retarget", "#sale-header-form");
  w.header().Set("HX-Reswap", "outerHTML");
  WriteFragment(w, tmpl_, "sale-header-form", Value::Borrowed(header), "text/html; charset=utf-8",
                stale.stale() ? 409 : 200);
}

}  // namespace kez

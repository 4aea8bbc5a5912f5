#include "handlers/sale_pages.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/integers.h"
#include "core/log.h"
#include "handlers/reply.h"
#include "handlers/sale_input.h"
#include "pages/record_value.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;
using templates::Value;

namespace {

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kInvalidDocument = "Invalid document ID";
constexpr std::string_view kIssued = "issued";
// The event that tells the totals box (and anything else that shows a
// document's lines) to read them again.
constexpr std::string_view kLinesChanged = "sale-lines-changed";

using Kind = sales::Problem::Kind;

int StatusOf(Kind kind) {
  switch (kind) {
    case Kind::kInvalid: return 400;
    case Kind::kNotFound: return 404;
    case Kind::kConflict: return 409;
    case Kind::kNone:
    case Kind::kInternal: break;
  }
  return 500;
}

// The desk's message without the field name it starts with ("quantity:
// give a number"), as a sentence shown next to that field.
std::string FieldMessage(const sales::Problem& p) {
  std::string text = p.message;
  if (const std::string prefix = p.field + ": "; !p.field.empty() && text.starts_with(prefix)) {
    text.erase(0, prefix.size());
  }
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
  if (!text.empty() && text.back() != '.' && text.back() != '?' && text.back() != '!') text += '.';
  return text;
}

// Sends the browser to `path`: htmx follows HX-Redirect, a plain form post a 303.
void GoTo(const http::Request& req, http::ResponseWriter& w, const std::string& path) {
  if (IsPartialRequest(req)) {
    w.header().Set("HX-Redirect", path);
    return WriteHTML(w, "");
  }
  w.header().Set("Location", path);
  w.WriteHeader(303);
}

std::string DocumentPath(int32_t id) { return "/documents/view/" + std::to_string(id); }

// The kinds a document may be made into, in the order the buttons show them.
struct Conversion {
  const char* type;
  const char* label;
};
constexpr Conversion kConversions[] = {{"orderAck", "Order acknowledgement"},
                                       {"invoice", "Invoice"},
                                       {"packingList", "Packing list"},
                                       {"purchaseOrder", "Purchase orders"}};

bool Converts(std::string_view from, std::string_view to) {
  if (to == "orderAck") return from == "quote";
  return from == "quote" || from == "orderAck";
}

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

// "10.00" as "10", "12.50" as "12.5": a percentage as people write it.
std::string ShortPercent(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The value of a decimal text that is zero ("", "0", "0.00").
bool IsZero(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.' || c == '-'; });
}

std::string TextOf(const NullableString& s) { return s.Valid ? s.String : std::string(); }

// A line as the user would have typed it, from its stored columns: the
// inverse of what the desk stores, so that the edit form starts from the
// line as it was entered.
sales::LineInput TypedOf(const LineItem& item) {
  sales::LineInput in;
  in.title = item.title;
  in.description = item.description;
  in.item_number = item.item_number;
  in.quantity = item.quantity;
  in.option = item.option;
  if (item.product_id.Valid) in.product_id = item.product_id.Int32;
  if (item.has_text_prices) {
    in.text_price = item.unit_price_string.Valid && !item.unit_price_string.String.empty()
                        ? item.unit_price_string.String
                        : TextOf(item.gross_price_string);
    return in;
  }
  in.unit_price = TextOf(item.gross_unit_price);
  if (std::string percent = TextOf(item.discount_percent); !percent.empty() && !IsZero(percent)) {
    in.discount_percent = ShortPercent(std::move(percent));
  } else if (std::string amount = TextOf(item.discount_amount_total); !amount.empty() && !IsZero(amount)) {
    in.discount_amount = std::move(amount);
  }
  return in;
}

// The line form's data: what it holds, and the refusal to show beside the
// field it names (or above the buttons when it names none). The form puts
// the cursor in its title when "Focus" is set, and replaces the form on the
// page from a reply meant for the table when "Oob" is.
Map LineFormData(int32_t document_id, bool priced, int32_t line_id, const sales::LineInput& in,
                 const std::string& product_title, const sales::Problem& problem) {
  Map m;
  m.Set("DocumentID", document_id);
  m.Set("LineID", line_id);
  m.Set("Action", "/sales/document/" + std::to_string(document_id) + "/lines" +
                      (line_id ? "/" + std::to_string(line_id) : std::string()));
  m.Set("Priced", priced);
  m.Set("ItemNumber", in.item_number);
  m.Set("Title", in.title);
  m.Set("Description", in.description);
  m.Set("Quantity", in.quantity);
  m.Set("UnitPrice", in.unit_price);
  m.Set("DiscountPercent", in.discount_percent);
  m.Set("DiscountAmount", in.discount_amount);
  m.Set("TextPrice", in.text_price);
  m.Set("Option", in.option);
  m.Set("ProductID", in.product_id ? std::to_string(*in.product_id) : std::string());
  m.Set("ProductTitle", product_title);
  Map errors;
  if (!problem.ok()) {
    std::string message = FieldMessage(problem);
    static constexpr std::string_view kFields[] = {"item_number",      "title",           "description",
                                                   "quantity",         "unit_price",      "discount_percent",
                                                   "discount_amount",  "text_price",      "product_id"};
    const bool known = std::find(std::begin(kFields), std::end(kFields), problem.field) != std::end(kFields);
    if (known) {
      errors.Set(problem.field, message);
    } else {
      m.Set("Message", message);
    }
  }
  m.Set("Errors", Value(std::move(errors)));
  return m;
}

// A new line starts as one of something.
sales::LineInput BlankLine() {
  sales::LineInput in;
  in.quantity = "1";
  return in;
}

}  // namespace

std::unique_ptr<SalePagesHandler> NewSalePagesHandler(const sales::SaleDesk& desk, Queries& queries, DBTX& db,
                                                      const TemplateManager& tmpl) {
  return std::make_unique<SalePagesHandler>(desk, queries, db, tmpl);
}

void SalePagesHandler::Fragment(http::ResponseWriter& w, std::string_view name, const Map& data) const {
  WriteFragment(w, tmpl_, name, Value::Borrowed(data), kHtml);
}

void SalePagesHandler::Refuse(const http::Request& req, http::ResponseWriter& w,
                              const sales::Problem& problem) const {
  if (problem.kind == Kind::kInternal) Log("Sale desk: " + problem.message);
  if (!IsPartialRequest(req) || problem.kind == Kind::kInternal) {
    return WriteError(w, StatusOf(problem.kind), problem.message);
  }
  Map data;
  data.Set("Kind", problem.kind == Kind::kConflict ? "warning" : "danger");
  data.Set("Message", FieldMessage(problem));
  Fragment(w, "sale-notice", data);
}

// ---- an enquiry's documents ------------------------------------------------

void SalePagesHandler::EnquiryDocuments(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid enquiry ID");
  const Context& ctx = req.context();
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
  if (problem.ok() && !user_id) {
    problem = {Kind::kInvalid, "user_id", "Choose who is creating the quote."};
  }
  if (!problem.ok()) return Refuse(req, w, problem);
  auto made = desk_.CreateQuote(Context::Background(), *id, user_id);
  if (!made.problem.ok()) return Refuse(req, w, made.problem);
  GoTo(req, w, DocumentPath(made.value));
}

// ---- a document's sale box ---------------------------------------------------

void SalePagesHandler::WritePanel(const http::Request& req, http::ResponseWriter& w, int32_t document_id,
                                  Map data) const {
  const Context& ctx = req.context();
  auto [links, problem] = desk_.GetLinks(ctx, document_id);
  if (!problem.ok()) return WriteError(w, StatusOf(problem.kind), problem.message);
  auto [doc, doc_err] = queries_.GetDocument(ctx, document_id);
  if (!doc_err.ok()) return WriteError(w, doc_err == NoRows() ? 404 : 500, doc_err.message());
  auto [sale, sale_err] = statements_.GetSale(ctx, document_id);
  const bool known = sale_err.ok();
  if (!known && !(sale_err == NoRows())) return WriteError(w, 500, sale_err.message());

  const std::string type = links.document.type.value;
  data.Set("DocumentID", document_id);
  data.Set("Type", type);
  data.Set("Reference", doc.kez_reference);
  data.Set("Known", known);
  data.Set("Issued", known && sale.state == kIssued);
  if (known && sale.issued_at.Valid) data.Set("IssuedAt", sale.issued_at.Time);
  if (links.enquiry) data.Set("Enquiry", RecordValue(std::move(*links.enquiry)));
  std::string customer_name;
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
  header.Set("Errors", Value(Map()));
  data.Set("Header", Value(std::move(header)));
  Fragment(w, "sale-panel", data);
}

void SalePagesHandler::Panel(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  WritePanel(req, w, *id, Map());
}

void SalePagesHandler::Convert(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  auto [in, problem] = ReadConvertInput(req);
  if (problem.ok() && !in.user_id) {
    problem = {Kind::kInvalid, "user_id", "Choose who is making the document."};
  }
  if (!problem.ok()) return Refuse(req, w, problem);
  auto made = desk_.Convert(Context::Background(), *id, in);
  if (made.problem.kind == Kind::kConflict && IsPartialRequest(req) && !in.again) {
    // Offer another only when the refusal is that one was made already;
    // the other refusals (a kind that does not convert, nothing to order)
    // would refuse again.
    auto [derived, err] = statements_.ListDerivedDocuments(req.context(), *id);
    const bool made_before = err.ok() && std::any_of(derived.begin(), derived.end(), [&](const auto& d) {
                               return d.type.value == in.type;
                             });
    if (made_before) {
      Map data;
      data.Set("DocumentID", *id);
      data.Set("Message", FieldMessage(made.problem));
      data.Set("Type", in.type);
      data.Set("UserID", *in.user_id);
      return Fragment(w, "sale-convert-again", data);
    }
  }
  if (!made.problem.ok()) return Refuse(req, w, made.problem);
  if (made.value.size() == 1 || !IsPartialRequest(req)) return GoTo(req, w, DocumentPath(made.value.front()));
  // Several purchase orders: the box lists them, for the user to open each.
  std::vector<SaleDocumentRow> rows;
  for (int32_t made_id : made.value) {
    auto [row, err] = statements_.GetSaleDocument(req.context(), made_id);
    if (!err.ok()) return WriteError(w, 500, err.message());
    rows.push_back(std::move(row));
  }
  Map data;
  data.Set("Made", RecordsValue(std::move(rows)));
  w.header().Set("HX-Retarget", "#sale-panel");
  w.header().Set("HX-Reswap", "innerHTML");
  WritePanel(req, w, *id, std::move(data));
}

void SalePagesHandler::Issue(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  if (sales::Problem p = desk_.Issue(Context::Background(), *id); !p.ok()) return Refuse(req, w, p);
  GoTo(req, w, DocumentPath(*id));
}

void SalePagesHandler::UpdateHeader(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  auto [in, problem] = ReadHeaderInput(req);
  if (problem.ok()) problem = desk_.UpdateHeader(Context::Background(), *id, in);
  if (problem.ok()) return GoTo(req, w, DocumentPath(*id));
  if (!IsPartialRequest(req) || problem.kind != Kind::kInvalid) return Refuse(req, w, problem);
  // The form again, as the user filled it, with the refusal beside its field.
  Map header;
  header.Set("DocumentID", *id);
  header.Set("Open", true);
  header.Set("Reference", in.reference.value_or(""));
  header.Set("CustomerID", in.customer_id ? std::to_string(*in.customer_id) : std::string());
  std::string customer_name;
  if (in.customer_id) {
    if (auto [c, err] = queries_.GetCustomer(req.context(), *in.customer_id); err.ok()) customer_name = c.name;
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
  std::string field = problem.field == "kez_reference" ? "reference" : problem.field;
  if (field.empty() || field == "body") {
    header.Set("Message", FieldMessage(problem));
  } else {
    errors.Set(field, FieldMessage(problem));
  }
  header.Set("Errors", Value(std::move(errors)));
  w.header().Set("HX-Retarget", "#sale-header-form");
  w.header().Set("HX-Reswap", "outerHTML");
  Fragment(w, "sale-header-form", header);
}

// ---- line items ---------------------------------------------------------------

void SalePagesHandler::WriteLines(const http::Request& req, http::ResponseWriter& w, int32_t document_id,
                                  LinesReply reply) const {
  const Context& ctx = req.context();
  auto [doc, doc_err] = queries_.GetDocument(ctx, document_id);
  if (doc_err == NoRows()) return WriteError(w, 404, "Document not found");
  if (!doc_err.ok()) return WriteError(w, 500, doc_err.message());
  auto [sale, sale_err] = statements_.GetSale(ctx, document_id);
  if (!sale_err.ok() && !(sale_err == NoRows())) return WriteError(w, 500, sale_err.message());
  const bool editable = !(sale_err.ok() && sale.state == kIssued);
  const bool priced = doc.type.value != DocumentsType::kPackingList;

  auto [totals, problem] = desk_.Totals(ctx, document_id);
  if (!problem.ok()) return WriteError(w, StatusOf(problem.kind), problem.message);
  // The figures carry no description; the stored lines do.
  auto [items, items_err] = queries_.ListLineItemsByDocument(ctx, document_id);
  if (!items_err.ok()) return WriteError(w, 500, items_err.message());
  std::map<int32_t, const LineItem*> by_id;
  for (const LineItem& item : items) by_id[item.id] = &item;

  std::vector<Value> rows;
  rows.reserve(totals.lines.size());
  for (const sales::LineFiguresRow& line : totals.lines) {
    Map m;
    m.Set("ID", line.line_item_id);
    m.Set("ItemNumber", line.item_number);
    m.Set("Title", line.title);
    auto found = by_id.find(line.line_item_id);
    m.Set("Description", found != by_id.end() ? found->second->description : std::string());
    m.Set("Quantity", line.quantity);
    m.Set("Option", line.option);
    m.Set("Kind", line.kind);
    m.Set("TextPrice", line.text_price);
    m.Set("UnitPrice", line.unit_price);
    m.Set("DiscountPercent",
          line.discount_percent.empty() || IsZero(line.discount_percent) ? "" : ShortPercent(line.discount_percent));
    m.Set("DiscountTotal", line.discount_total.empty() || IsZero(line.discount_total) ? "" : line.discount_total);
    m.Set("NetTotal", line.net_total);
    m.Set("Counts", line.counts);
    m.Set("Agrees", line.agrees);
    m.Set("Disagreement", line.disagreement);
    rows.emplace_back(std::move(m));
  }

  Map data;
  data.Set("DocumentID", document_id);
  data.Set("Editable", editable);
  data.Set("Priced", priced);
  data.Set("Rows", Value(std::move(rows)));
  std::string_view name = "sale-lines-table";
  if (reply == LinesReply::kEditor) {
    name = "sale-lines";
    data.Set("Form", Value(LineFormData(document_id, priced, 0, BlankLine(), "", {})));
  } else if (reply == LinesReply::kTableAndBlankForm) {
    name = "sale-lines-saved";
    Map form = LineFormData(document_id, priced, 0, BlankLine(), "", {});
    form.Set("Oob", true);
    form.Set("Focus", true);
    data.Set("Form", Value(std::move(form)));
  }
  Fragment(w, name, data);
}

void SalePagesHandler::Lines(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  WriteLines(req, w, *id, LinesReply::kEditor);
}

void SalePagesHandler::NewLineForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  auto [doc, err] = queries_.GetDocument(req.context(), *id);
  if (err == NoRows()) return WriteError(w, 404, "Document not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  const bool priced = doc.type.value != DocumentsType::kPackingList;
  Fragment(w, "sale-line-form", LineFormData(*id, priced, 0, BlankLine(), "", {}));
}

void SalePagesHandler::EditLineForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  auto line_id = ParseID(req.Var("line"));
  if (!line_id) return WriteError(w, 400, "Invalid line item ID");
  const Context& ctx = req.context();
  auto [doc, err] = queries_.GetDocument(ctx, *id);
  if (err == NoRows()) return WriteError(w, 404, "Document not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  auto [item, item_err] = queries_.GetLineItem(ctx, *line_id);
  if (item_err == NoRows() || (item_err.ok() && item.document_id != *id)) {
    return WriteError(w, 404, "Line item not found");
  }
  if (!item_err.ok()) return WriteError(w, 500, item_err.message());
  std::string product_title;
  if (item.product_id.Valid) {
    auto [product, p_err] = queries_.GetProduct(ctx, item.product_id.Int32);
    product_title = p_err.ok() ? product.title : "#" + std::to_string(item.product_id.Int32) + " (not found)";
  }
  const bool priced = doc.type.value != DocumentsType::kPackingList;
  Map form = LineFormData(*id, priced, *line_id, TypedOf(item), product_title, {});
  form.Set("Focus", true);
  Fragment(w, "sale-line-form", form);
}

void SalePagesHandler::SaveLine(http::Request& req, http::ResponseWriter& w, bool editing) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  int32_t line_id = 0;
  if (editing) {
    auto parsed = ParseID(req.Var("line"));
    if (!parsed) return WriteError(w, 400, "Invalid line item ID");
    line_id = *parsed;
  }
  auto [in, problem] = ReadLineInput(req);
  if (problem.ok()) {
    const Context& bg = Context::Background();
    problem = editing ? desk_.EditLine(bg, *id, line_id, in).problem : desk_.AddLine(bg, *id, in).problem;
  }
  if (problem.ok()) {
    w.header().Set("HX-Trigger", kLinesChanged);
    return WriteLines(req, w, *id, LinesReply::kTableAndBlankForm);
  }
  if (!IsPartialRequest(req) || problem.kind == Kind::kInternal) {
    return WriteError(w, StatusOf(problem.kind), problem.message);
  }
  // The form again with what the user typed and the refusal beside its
  // field; the table stays as it is.
  std::string product_title;
  if (in.product_id) {
    auto [product, err] = queries_.GetProduct(req.context(), *in.product_id);
    if (err.ok()) product_title = product.title;
  }
  auto [doc, doc_err] = queries_.GetDocument(req.context(), *id);
  const bool priced = !doc_err.ok() || doc.type.value != DocumentsType::kPackingList;
  w.header().Set("HX-Retarget", "#sale-line-form");
  w.header().Set("HX-Reswap", "outerHTML");
  Fragment(w, "sale-line-form", LineFormData(*id, priced, line_id, in, product_title, problem));
}

void SalePagesHandler::AddLine(http::Request& req, http::ResponseWriter& w) { SaveLine(req, w, false); }

void SalePagesHandler::EditLine(http::Request& req, http::ResponseWriter& w) { SaveLine(req, w, true); }

void SalePagesHandler::DeleteLine(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  auto line_id = ParseID(req.Var("line"));
  if (!line_id) return WriteError(w, 400, "Invalid line item ID");
  sales::Problem p = desk_.DeleteLine(Context::Background(), *id, *line_id);
  if (!p.ok()) return Refuse(req, w, p);
  w.header().Set("HX-Trigger", kLinesChanged);
  WriteLines(req, w, *id, LinesReply::kTable);
}

void SalePagesHandler::Totals(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocument);
  auto [totals, problem] = desk_.Totals(req.context(), *id);
  if (!problem.ok()) return WriteError(w, StatusOf(problem.kind), problem.message);
  Map data;
  data.Set("DocumentID", *id);
  data.Set("Gst", totals.gst);
  data.Set("GstRate", ShortPercent(totals.gst_rate));
  data.Set("Subtotal", totals.totals.subtotal);
  data.Set("GstAmount", totals.totals.gst);
  data.Set("Total", totals.totals.total);
  const bool left_out = std::any_of(totals.lines.begin(), totals.lines.end(),
                                    [](const sales::LineFiguresRow& l) { return !l.counts && l.kind != "unpriced"; });
  data.Set("SomeLeftOut", left_out);
  Fragment(w, "sale-totals", data);
}

}  // namespace kez

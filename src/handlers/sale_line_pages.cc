// The line editor of the sale pages: the table of a document's lines with
// the figures the server worked out, the form of one line as the user types
// it (empty, or holding a stored line), saving and deleting a line, and the
// totals box.
#include "handlers/sale_pages.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/integers.h"
#include "core/item_number.h"
#include "handlers/record_version.h"
#include "handlers/reply.h"
#include "handlers/sale_input.h"
#include "handlers/sale_replies.h"
#include "handlers/sale_versions.h"

namespace kez {

using templates::Map;
using templates::Value;

namespace {

using Kind = sales::Problem::Kind;

// The event that tells the totals box (and anything else that shows a
// document's lines) to read them again.
constexpr std::string_view kLinesChanged = "sale-lines-changed";

// "10.00" as "10", "12.50" as "12.5": a percentage as people write it.
std::string ShortPercent(std::string text) {
  // Only a text with a decimal point is trimmed, so "100" keeps its zeros. "10.00" loses both
  // zeros and then the point; "12.50" becomes "12.5".
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The value of a decimal text that is zero ("", "0", "0.00").
bool IsZero(std::string_view text) {
  // Empty text counts as zero too, since all_of holds over no characters; "-0.00" also counts.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.' || c == '-'; });
}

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
  // A null product column leaves product_id empty.
  if (item.product_id.Valid) in.product_id = item.product_id.Int32;
  // A line priced in words keeps only its price text. That is the stored price string when it has
  // one, otherwise the text of the gross price; unit price and discounts stay empty.
  if (item.has_text_prices) {
    in.text_price = item.unit_price_string.Valid && !item.unit_price_string.String.empty()
                        ? item.unit_price_string.String
                        : TextOf(item.gross_price_string);
    return in;
  }
  // The gross unit price goes back into the unit price field, and the discount is restored
  // separately below.
  in.unit_price = TextOf(item.gross_unit_price);
  // Only one discount comes back: a nonzero percentage first, else a nonzero amount. A line with
  // both columns set therefore edits as a percentage.
  if (std::string percent = TextOf(item.discount_percent); !percent.empty() && !IsZero(percent)) {
    in.discount_percent = ShortPercent(std::move(percent));
  } else if (std::string amount = TextOf(item.discount_amount_total); !amount.empty() && !IsZero(amount)) {
    in.discount_amount = std::move(amount);
  }
  return in;
}

// The fields of the line form, stored against typed.
std::vector<FieldPair> LinePairs(const LineItem& stored, const sales::LineInput& yours) {
  sales::LineInput theirs = TypedOf(stored);
  auto product = [](const std::optional<int32_t>& id) { return id ? std::to_string(*id) : std::string(); };
  // Each entry holds the label, the stored line as it would have been typed, and what this request
  // sent. A blank submitted item number is compared as the stored one, so leaving that field empty
  // never looks like a change.
  return {
      {"Item no.", theirs.item_number, yours.item_number.empty() ? theirs.item_number : yours.item_number},
      {"Title", theirs.title, yours.title},
      {"Description", theirs.description, yours.description},
      {"Quantity", theirs.quantity, yours.quantity},
      {"Unit price", theirs.unit_price, yours.unit_price},
      {"Discount %", theirs.discount_percent, yours.discount_percent},
      {"Discount amount", theirs.discount_amount, yours.discount_amount},
      {"Price in words", theirs.text_price, yours.text_price},
      {"Option", theirs.option ? "Yes" : "No", yours.option ? "Yes" : "No"},
      {"Product (id)", product(theirs.product_id), product(yours.product_id)},
  };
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
  m.Set("ItemNumber", ItemNumberAsTyped(in.item_number));
  m.Set("Title", in.title);
  m.Set("Description", in.description);
  m.Set("Quantity", in.quantity);
  m.Set("UnitPrice", in.unit_price);
  m.Set("DiscountPercent", in.discount_percent);
  m.Set("DiscountAmount", in.discount_amount);
  m.Set("TextPrice", in.text_price);
  m.Set("Option", in.option);
  // With no product the field gets an empty text.
  m.Set("ProductID", in.product_id ? std::to_string(*in.product_id) : std::string());
  m.Set("ProductTitle", product_title);
  Map errors;
  if (!problem.ok()) {
    std::string message = ProblemSentence(problem);
    // These are the form's own fields. A refusal naming any other field, such as "body" from a bad
    // request body, goes to the general message.
    static constexpr std::string_view kFields[] = {"item_number",     "title",      "description",
                                                   "quantity",        "unit_price", "discount_percent",
                                                   "discount_amount", "text_price", "product_id"};
    const bool known = std::find(std::begin(kFields), std::end(kFields), problem.field) != std::end(kFields);
    if (known) {
      errors.Set(problem.field, message);
    } else {
      m.Set("Message", message);
    }
  }
  // Errors is set even when it is empty, so the template always finds the map.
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

void SalePagesHandler::WriteLines(const http::Request& req, http::ResponseWriter& w, int32_t document_id,
                                  LinesReply reply, const std::string& done) const {
  const Context& ctx = req.context();
  auto [doc, doc_err] = queries_.GetDocument(ctx, document_id);
  // A missing document answers 404; any other failure answers 500.
  if (doc_err == NoRows()) return WriteError(w, 404, "Document not found");
  if (!doc_err.ok()) return WriteError(w, 500, doc_err.message());
  auto [sale, sale_err] = statements_.GetSale(ctx, document_id);
  // A missing sale row is no failure. Such a document stays editable, because only an issued sale
  // locks its lines.
  if (!sale_err.ok() && !(sale_err == NoRows())) return WriteError(w, 500, sale_err.message());
  const bool editable = !(sale_err.ok() && sale.state == kIssuedState);
  // Packing lists carry no prices.
  const bool priced = doc.type.value != DocumentsType::kPackingList;

  auto [totals, problem] = desk_.Totals(ctx, document_id);
  if (!problem.ok()) return WriteError(w, ProblemStatus(problem.kind), problem.message);
  // The figures carry no description; the stored lines do.
  auto [items, items_err] = queries_.ListLineItemsByDocument(ctx, document_id);
  if (!items_err.ok()) return WriteError(w, 500, items_err.message());
  // Lines are looked up by id to get their description. The pointers stay good while `items`
  // lives, which is to the end of this method.
  std::map<int32_t, const LineItem*> by_id;
  for (const LineItem& item : items) by_id[item.id] = &item;

  std::vector<Value> rows;
  rows.reserve(totals.lines.size());
  for (const sales::LineFiguresRow& line : totals.lines) {
    Map m;
    m.Set("ID", line.line_item_id);
    m.Set("ItemNumber", ItemNumberAsTyped(line.item_number));
    m.Set("Title", line.title);
    auto found = by_id.find(line.line_item_id);
    // A figures row with no stored line shows no description.
    m.Set("Description", found != by_id.end() ? found->second->description : std::string());
    m.Set("Quantity", line.quantity);
    m.Set("Option", line.option);
    m.Set("Kind", line.kind);
    m.Set("TextPrice", line.text_price);
    m.Set("UnitPrice", line.unit_price);
    // Zero discounts show as blank cells rather than as their digits.
    m.Set("DiscountPercent", line.discount_percent.empty() || IsZero(line.discount_percent)
                                 ? ""
                                 : ShortPercent(line.discount_percent));
    m.Set("DiscountTotal",
          line.discount_total.empty() || IsZero(line.discount_total) ? "" : line.discount_total);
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
  // kTable sends only the table, and kEditor adds a blank form for the first display. After a
  // save, kTableAndBlankForm adds a blank form marked Oob so it replaces the filled one, with the
  // cursor in its title and the done message.
  std::string_view name = "sale-lines-table";
  if (reply == LinesReply::kEditor) {
    name = "sale-lines";
    data.Set("Form", Value(LineFormData(document_id, priced, 0, BlankLine(), "", {})));
  } else if (reply == LinesReply::kTableAndBlankForm) {
    name = "sale-lines-saved";
    Map form = LineFormData(document_id, priced, 0, BlankLine(), "", {});
    form.Set("Oob", true);
    form.Set("Focus", true);
    form.Set("Done", done);
    data.Set("Form", Value(std::move(form)));
  }
  Fragment(w, name, data);
}

void SalePagesHandler::Lines(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  // Shows the editor: the document's table with a blank form.
  WriteLines(req, w, *id, LinesReply::kEditor);
}

void SalePagesHandler::NewLineForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  // The document is read only to answer 404 and to learn whether the form shows prices.
  auto [doc, err] = queries_.GetDocument(req.context(), *id);
  if (err == NoRows()) return WriteError(w, 404, "Document not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  const bool priced = doc.type.value != DocumentsType::kPackingList;
  Fragment(w, "sale-line-form", LineFormData(*id, priced, 0, BlankLine(), "", {}));
}

void SalePagesHandler::EditLineForm(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  auto line_id = ParseID(req.Var("line"));
  if (!line_id) return WriteError(w, 400, "Invalid line item ID");
  const Context& ctx = req.context();
  auto [doc, err] = queries_.GetDocument(ctx, *id);
  if (err == NoRows()) return WriteError(w, 404, "Document not found");
  if (!err.ok()) return WriteError(w, 500, err.message());
  auto [item, item_err] = queries_.GetLineItem(ctx, *line_id);
  // A line of another document answers 404 like a missing one, so the two ids in the path must
  // belong together. This test runs before the general error check because `item` means something
  // only when item_err is ok.
  if (item_err == NoRows() || (item_err.ok() && item.document_id != *id)) {
    return WriteError(w, 404, "Line item not found");
  }
  if (!item_err.ok()) return WriteError(w, 500, item_err.message());
  std::string product_title;
  if (item.product_id.Valid) {
    auto [product, p_err] = queries_.GetProduct(ctx, item.product_id.Int32);
    // A product that can't be read doesn't stop the form; for product 12 its title reads "#12 (not
    // found)".
    product_title = p_err.ok() ? product.title : "#" + std::to_string(item.product_id.Int32) + " (not found)";
  }
  const bool priced = doc.type.value != DocumentsType::kPackingList;
  Map form = LineFormData(*id, priced, *line_id, TypedOf(item), product_title, {});
  form.Set("Focus", true);
  // The line's version goes into the form and comes back on save for the stale check in SaveLine.
  form.Set("Version", VersionOf(item));
  Fragment(w, "sale-line-form", form);
}

void SalePagesHandler::SaveLine(http::Request& req, http::ResponseWriter& w, bool editing) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  // Zero stands for a new line; LineFormData uses it to point the form at the add address.
  int32_t line_id = 0;
  if (editing) {
    auto parsed = ParseID(req.Var("line"));
    if (!parsed) return WriteError(w, 400, "Invalid line item ID");
    line_id = *parsed;
  }
  // A refusal here is kept rather than returned, because the typed input is still needed to show
  // the form again.
  auto [in, problem] = ReadLineInput(req);
  StaleSave stale;
  std::string version = editing ? SeenPageVersion(req) : std::string();
  // The stale check runs only for an edit whose page sent a version. It fills `stale` when the
  // stored line has moved on since the page was shown.
  if (!version.empty()) in.unchanged = LineUnchanged(line_id, version, &LinePairs, in, &stale);
  sales::Outcome<LineItem> saved;
  if (problem.ok()) {
    // The write runs under the background context, not the request's, so a client leaving mid-save
    // does not abandon it.
    const Context& bg = Context::Background();
    saved = editing ? desk_.EditLine(bg, *id, line_id, in) : desk_.AddLine(bg, *id, in);
    problem = saved.problem;
  }
  if (problem.ok()) {
    // Tells the totals box to reload.
    w.header().Set("HX-Trigger", kLinesChanged);
    const LineItem& item = saved.value;
    // For an edited line titled "Freight" this reads "Line <item number> “Freight” saved."; an
    // untitled line drops the quoted part.
    std::string done = "Line " + ItemNumberAsTyped(item.item_number);
    if (!item.title.empty()) done += " “" + item.title + "”";
    done += editing ? " saved." : " added.";
    return WriteLines(req, w, *id, LinesReply::kTableAndBlankForm, done);
  }
  // A plain request, or a fault of the server, gets the bare error status instead of a form.
  if (!IsPartialRequest(req) || problem.kind == Kind::kInternal) {
    return WriteError(w, ProblemStatus(problem.kind), problem.message);
  }
  // The form again with what the user typed and the refusal beside its
  // field; the table stays as it is.
  std::string product_title;
  if (in.product_id) {
    // A product id that can't be read leaves the title blank rather than failing the reply.
    auto [product, err] = queries_.GetProduct(req.context(), *in.product_id);
    if (err.ok()) product_title = product.title;
  }
  auto [doc, doc_err] = queries_.GetDocument(req.context(), *id);
  // If the document can't be read now, the form is shown with prices.
  const bool priced = !doc_err.ok() || doc.type.value != DocumentsType::kPackingList;
  // These headers make htmx replace the form itself instead of the target the request named.
  w.header().Set("HX-Retarget", "#sale-line-form");
  w.header().Set("HX-Reswap", "outerHTML");
  Map form = LineFormData(*id, priced, line_id, in, product_title, problem);
  // After a stale save the form carries the current version, so the next save is checked against
  // the newer line; Theirs shows the other save's values.
  form.Set("Version", stale.stale() ? stale.current : version);
  form.Set("Theirs", stale.theirs);
  // Borrowed avoids copying the map, which outlives the call. The status is 409 when the save was
  // stale and 200 for any other refusal.
  WriteFragment(w, tmpl_, "sale-line-form", Value::Borrowed(form), "text/html; charset=utf-8",
                stale.stale() ? 409 : 200);
}

void SalePagesHandler::AddLine(http::Request& req, http::ResponseWriter& w) { SaveLine(req, w, false); }

void SalePagesHandler::EditLine(http::Request& req, http::ResponseWriter& w) { SaveLine(req, w, true); }

void SalePagesHandler::DeleteLine(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  auto line_id = ParseID(req.Var("line"));
  if (!line_id) return WriteError(w, 400, "Invalid line item ID");
  // Deleting also runs under the background context; a refusal goes through Refuse.
  sales::Problem p = desk_.DeleteLine(Context::Background(), *id, *line_id);
  if (!p.ok()) return Refuse(req, w, p);
  w.header().Set("HX-Trigger", kLinesChanged);
  // Sends only the table, so the form on the page stays as it is.
  WriteLines(req, w, *id, LinesReply::kTable);
}

void SalePagesHandler::Totals(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  auto [totals, problem] = desk_.Totals(req.context(), *id);
  if (!problem.ok()) return WriteError(w, ProblemStatus(problem.kind), problem.message);
  Map data;
  data.Set("DocumentID", *id);
  data.Set("Gst", totals.gst);
  // The rate is shortened like the discounts: "15.00" shows as "15".
  data.Set("GstRate", ShortPercent(totals.gst_rate));
  data.Set("Subtotal", totals.totals.subtotal);
  data.Set("GstAmount", totals.totals.gst);
  data.Set("Total", totals.totals.total);
  // This is set when some line doesn't count toward the totals for a reason other than being
  // unpriced, so the box can show that the sum leaves it out.
  const bool left_out =
      std::any_of(totals.lines.begin(), totals.lines.end(),
                  [](const sales::LineFiguresRow& l) { return !l.counts && l.kind != "unpriced"; });
  data.Set("SomeLeftOut", left_out);
  Fragment(w, "sale-totals", data);
}

}  // namespace kez

#include "handlers/line_items.h"

#include <charconv>
#include <cstdio>

#include "core/log.h"
#include "db/statements/sales.h"
#include "handlers/guarded_shapes.h"
#include "handlers/versioned_tables.h"
#include "pages/record_value.h"

namespace kez {
namespace {

constexpr RecordTexts kTexts{"Invalid line item ID", "Line item not found"};
constexpr std::string_view kInvalidDocumentID = "Invalid document ID";
constexpr CreateNotices kNotices{"line-item-not-created", "line-item-created"};

// The words the document page's script reads.
constexpr std::string_view kSuccess = "SUCCESS";
constexpr std::string_view kFailure = "FAILURE";
constexpr std::string_view kNoData = "NO-DATA";

// Which form a request comes from. The editor's script sends "true" for its
// flags and every price field; the form routes send "1" and leave the
// costing and the discounts alone.
enum class FormSource { kFormRoute, kScript };

// Fills everything but the item number and the document from the form.
template <class Params>
void FillFromForm(const http::Form& form, FormSource source, Params* p) {
  const bool script = source == FormSource::kScript;
  auto flag = [&](std::string_view key) {
    std::string_view v = form.Get(key);
    return v == "1" || (script && v == "true");
  };
  auto nullable = [&](std::string_view key) {
    std::string_view v = form.Get(key);
    return v.empty() ? NullableString{} : NullableString{std::string(v), true};
  };
  auto optional_id = [&](std::string_view key) {
    auto id = ParseID(form.Get(key));
    return id ? NullableInt32{*id, true} : NullableInt32{};
  };
  p->option = flag("option");
  p->quantity = form.Get("quantity");
  p->title = form.Get("title");
  p->description = form.Get("description");
  p->product_id = optional_id("product_id");
  p->has_text_prices = flag("has_text_prices");
  p->has_price = 1;
  p->unit_price_string = nullable("unit_price_string");
  p->gross_price_string = nullable("gross_price_string");
  p->gross_unit_price = nullable("gross_unit_price");
  p->net_unit_price = nullable("net_unit_price");
  p->gross_price = nullable("gross_price");
  p->net_price = nullable("net_price");
  if (!script) return;
  std::string_view has_price = form.Get("has_price");
  p->has_price = has_price == "0" || has_price == "false" ? 0 : 1;
  p->costing_id = optional_id("costing_id");
  p->discount_percent = nullable("discount_percent");
  p->discount_amount_unit = nullable("discount_amount_unit");
  p->discount_amount_total = nullable("discount_amount_total");
}

// A script endpoint's answer: the word alone, labelled by the server.
void AnswerWord(http::ResponseWriter& w, int status, std::string_view word) {
  w.WriteHeader(status);
  w.Write(word);
}

// An add in progress: a transaction that holds the document's row lock, and
// the number read under it. Adds to one document at the same moment take
// turns from reading the number to inserting the item, so no two of them get
// the same number. Dropping it without Insert rolls back (only reads ran).
class NumberedAdd {
 public:
  // Starts the transaction, locks the document and reads the next number.
  // A document that does not exist locks nothing; the number is still read.
  Error Begin(const Queries& queries, const Context& ctx, int32_t document_id) {
    auto [tx, err] = queries.Begin(ctx);
    if (!err.ok()) return err;
    tx_ = std::move(tx);
    Queries in_tx = Queries::WithTx(*tx_);
    if (Error lock = in_tx.LockDocumentRow(ctx, document_id); !lock.ok() && !(lock == NoRows())) return lock;
    auto [max, max_err] = in_tx.GetMaxItemNumber(ctx, document_id);
    if (!max_err.ok()) return max_err;
    next_ = NextItemNumber(max);
    return {};
  }
  const std::string& next() const { return next_; }
  // Inserts the item and commits, which releases the lock.
  Result<ExecResult> Insert(const Context& ctx, const CreateLineItemParams& params) {
    auto result = Queries::WithTx(*tx_).CreateLineItem(ctx, params);
    if (result.error.ok()) result.error = tx_->Commit();
    return result;
  }

 private:
  std::unique_ptr<Tx> tx_;
  std::string next_;
};

// An update of a line item that takes turns with adds (and other updates)
// on its document's row and refuses an item number that another line of
// the document carries (`*taken`), so two lines never share a number.
// `in_tx` runs inside a transaction that the caller commits.
Error UpdateUniqueIn(const Queries& in_tx, const Context& ctx, const UpdateLineItemParams& p, bool* taken) {
  *taken = false;
  if (Error lock = in_tx.LockDocumentRow(ctx, p.document_id); !lock.ok() && !(lock == NoRows())) return lock;
  auto [count, count_err] =
      SaleStatements(in_tx.db()).CountItemNumber(ctx, p.document_id, p.item_number, p.id);
  if (!count_err.ok()) return count_err;
  if (count > 0) {
    *taken = true;
    return {};
  }
  return in_tx.UpdateLineItem(ctx, p);
}

Error UpdateUnique(const Queries& queries, const Context& ctx, const UpdateLineItemParams& p, bool* taken) {
  auto [tx, err] = queries.Begin(ctx);
  if (!err.ok()) return err;
  if (Error update = UpdateUniqueIn(Queries::WithTx(*tx), ctx, p, taken); !update.ok() || *taken)
    return update;
  return tx->Commit();
}

}  // namespace

std::unique_ptr<LineItemHandler> NewLineItemHandler(Queries& queries, const TemplateManager& tmpl) {
  return std::make_unique<LineItemHandler>(queries, tmpl);
}

std::string NextItemNumber(const RawValue& max_item_number) {
  double max = 0;
  if (max_item_number.Valid) {
    const std::string& text = max_item_number.Bytes;
    double v = 0;
    auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && stop == text.data() + text.size()) max = v;
  }
  int size = std::snprintf(nullptr, 0, "%.2f", max + 1);
  std::string out(static_cast<size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.2f", max + 1);
  return out;
}

void LineItemHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListLineItems(ctx, p); });
}

void LineItemHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, kLineItemRow, [&](const Context& ctx, int32_t id) {
    auto result = queries_.GetLineItem(ctx, id);
    // Only a line item that is there is shown to other sites' scripts.
    if (result.error.ok()) {
      w.header().Set("Access-Control-Allow-Origin", "*");
      w.header().Set("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
      w.header().Set("Access-Control-Allow-Headers", "Content-Type");
    }
    return result;
  });
}

void LineItemHandler::Create(http::Request& req, http::ResponseWriter& w) {
  auto document_id = ParseID(req.Var("documentID"));
  if (!document_id) return WriteError(w, 400, kInvalidDocumentID);
  http::Form form;
  if (!ReadForm(req, w, &form)) return;
  CreateLineItemParams params;
  const Context& ctx = req.context();
  NumberedAdd add;
  if (Error err = add.Begin(queries_, ctx, *document_id); !err.ok()) return WriteError(w, 500, err.message());
  params.item_number = add.next();
  FillFromForm(form, FormSource::kFormRoute, &params);
  params.document_id = *document_id;
  // Keys of a JSON body replace the form's values, the item number included.
  if (IsJSONBody(req) && !DecodeJSONBody(req, w, &params)) return;
  AnswerCreate(req, w, tmpl_, kNotices,
               [&](const Context& insert_ctx) { return add.Insert(insert_ctx, params); });
}

void LineItemHandler::Update(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kTexts.invalid_id);
  UpdateLineItemParams p;
  auto fill = [](const http::Form& form, UpdateLineItemParams* params) {
    FillFromForm(form, FormSource::kFormRoute, params);
    params->item_number = form.Get("item_number");
    params->document_id = ParseID(form.Get("document_id")).value_or(0);
  };
  if (!ReadJSONOrForm(req, w, &p, fill)) return;
  p.id = *id;
  bool taken = false;
  // A save from a page or with If-Match is checked against the line as it
  // was shown; a taken number rolls the check's transaction back.
  GuardedResult r =
      SaveGuarded(req, w, queries_, kLineItemRow, *id, [&](const Queries& q, const Context& ctx) {
        Error err = UpdateUniqueIn(q, ctx, p, &taken);
        return err.ok() && taken ? Error("item number taken") : err;
      });
  if (r.answered) return;
  if (!taken && !r.error.ok()) return WriteError(w, 500, r.error.message());
  if (taken) {
    return WriteError(w, 400,
                      "Item number " + p.item_number + " is taken by another line item of document " +
                          std::to_string(p.document_id));
  }
  WriteNoContent(w);
}

void LineItemHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeGuardedByID(
      req, w, kTexts, queries_, kLineItemRow,
      [](const Queries& q, const Context& ctx, int32_t id) { return q.DeleteLineItem(ctx, id); });
}

void LineItemHandler::AjaxAdd(http::Request& req, http::ResponseWriter& w) {
  http::Form form;
  if (!form.Parse(req).ok()) return AnswerWord(w, 400, kNoData);
  auto document_id = ParseID(form.Get("document_id"));
  if (!document_id) return AnswerWord(w, 400, kFailure);
  const Context& ctx = req.context();
  NumberedAdd add;
  if (!add.Begin(queries_, ctx, *document_id).ok()) return AnswerWord(w, 500, kFailure);
  CreateLineItemParams params;
  FillFromForm(form, FormSource::kScript, &params);
  params.item_number = add.next();
  params.document_id = *document_id;
  if (!add.Insert(ctx, params).error.ok()) return AnswerWord(w, 500, kFailure);
  AnswerWord(w, 200, kSuccess);
}

void LineItemHandler::AjaxEdit(http::Request& req, http::ResponseWriter& w) {
  http::Form form;
  if (!form.Parse(req).ok()) return AnswerWord(w, 400, kNoData);
  std::string_view id_text = form.Get("id");
  auto id = ParseID(id_text);
  if (!id) {
    // A number of 64 bits is read but is no line item's id.
    auto wide = ParseInt64(id_text);
    Log(LogLevel::kError, "Error updating line item ID: " + std::to_string(wide.value_or(0)) + " parsing \"" +
                              std::string(id_text) +
                              "\": " + (wide ? "value out of range" : "invalid syntax"));
    return AnswerWord(w, 400, kFailure);
  }
  auto document_id = ParseID(form.Get("document_id"));
  if (!document_id) return AnswerWord(w, 400, kFailure);
  UpdateLineItemParams params;
  FillFromForm(form, FormSource::kScript, &params);
  params.item_number = form.Get("item_number");
  params.document_id = *document_id;
  params.id = *id;
  bool taken = false;
  if (!UpdateUnique(queries_, req.context(), params, &taken).ok()) return AnswerWord(w, 500, kFailure);
  if (taken) return AnswerWord(w, 400, kFailure);
  AnswerWord(w, 200, kSuccess);
}

void LineItemHandler::AjaxDelete(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return AnswerWord(w, 400, kFailure);
  const Context& ctx = req.context();
  if (!queries_.GetLineItem(ctx, *id).error.ok()) return AnswerWord(w, 404, kFailure);
  if (!queries_.DeleteLineItem(ctx, *id).ok()) return AnswerWord(w, 500, kFailure);
  AnswerWord(w, 200, kSuccess);
}

void LineItemHandler::GetTable(http::Request& req, http::ResponseWriter& w) {
  auto document_id = ParseID(req.Var("documentID"));
  if (!document_id) return WriteError(w, 400, kInvalidDocumentID);
  const Context& ctx = req.context();
  auto [items, err] = queries_.GetLineItemsTable(ctx, *document_id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  if (!IsScriptRequest(req)) return WriteJSON(w, 200, items);
  WriteFragment(w, tmpl_, "line-item-table-rows", templates::RecordsValue(std::move(items)));
}

}  // namespace kez

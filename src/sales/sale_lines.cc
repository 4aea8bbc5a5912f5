// A document's line items as the user typed them, priced by the pricing unit,
// and the document's figures read back. Writes to one document's lines take
// turns on the document's row, so item numbers never repeat.
#include <optional>
#include <string>

#include "db/statements/queries.h"
#include "db/statements/sales.h"
#include "pricing/line.h"
#include "pricing/stored.h"
#include "pricing/texts.h"
#include "sales/input_checks.h"
#include "sales/sale_desk.h"
#include "sales/transaction.h"

namespace kez::sales {
namespace {

// An absent or empty text becomes a NULL column, so an empty string is never stored and reads back
// through Text as absent.
NullableString Column(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  return {*text, true};
}
// A valid column is returned as it is, even when its text is empty; only a NULL column gives
// nothing.
std::optional<std::string> Text(const NullableString& column) {
  if (!column.Valid) return std::nullopt;
  return column.String;
}

// Builds pricing's view of a stored row so that Totals can check it and read its figures again; a
// has_price of any nonzero value counts as true, and each NULL column becomes an absent text.
pricing::StoredLine StoredOf(const LineItem& item) {
  pricing::StoredLine s;
  s.quantity = item.quantity;
  s.option = item.option;
  s.has_text_prices = item.has_text_prices;
  s.has_price = item.has_price != 0;
  s.unit_price_string = Text(item.unit_price_string);
  s.gross_price_string = Text(item.gross_price_string);
  s.gross_unit_price = Text(item.gross_unit_price);
  s.net_unit_price = Text(item.net_unit_price);
  s.discount_percent = Text(item.discount_percent);
  s.discount_amount_unit = Text(item.discount_amount_unit);
  s.discount_amount_total = Text(item.discount_amount_total);
  s.gross_price = Text(item.gross_price);
  s.net_price = Text(item.net_price);
  return s;
}

// The priced columns of a line item, from what pricing stores.
template <class Params>
void SetPriceColumns(const pricing::StoredLine& s, Params* p) {
  // This serves both CreateLineItemParams and UpdateLineItemParams, which share these member
  // names, so an added line and an edited line store their prices the same way.
  p->option = s.option;
  p->has_text_prices = s.has_text_prices;
  // Stored as 1 or 0, which StoredOf reads back as nonzero or zero.
  p->has_price = s.has_price ? 1 : 0;
  p->unit_price_string = Column(s.unit_price_string);
  p->gross_price_string = Column(s.gross_price_string);
  p->gross_unit_price = Column(s.gross_unit_price);
  p->net_unit_price = Column(s.net_unit_price);
  p->discount_percent = Column(s.discount_percent);
  p->discount_amount_unit = Column(s.discount_amount_unit);
  p->discount_amount_total = Column(s.discount_amount_total);
  p->gross_price = Column(s.gross_price);
  p->net_price = Column(s.net_price);
}

// The lengths are checked in the order of the table, so only the first field that is too long is
// reported; the rule that a line needs a title or a description comes after all of them.
Problem CheckInput(const LineInput& in) {
  struct Limit {
    const char* field;
    const std::string* text;
    size_t max_chars;  // 0: a TEXT column, bounded by the body size
  };
  const Limit limits[] = {{"title", &in.title, 255},
                          {"description", &in.description, 0},
                          {"quantity", &in.quantity, 64},
                          {"text_price", &in.text_price, 255},
                          {"unit_price", &in.unit_price, 64},
                          {"discount_percent", &in.discount_percent, 64},
                          {"discount_amount", &in.discount_amount, 64},
                          {"item_number", &in.item_number, 64}};
  for (const Limit& l : limits) {
    if (Problem p = CheckText(l.field, *l.text, l.max_chars); !p.ok()) return p;
  }
  // A line is refused only when both are empty. A missing quantity or price is left for pricing to
  // judge.
  if (in.title.empty() && in.description.empty()) {
    return Invalid("title", "title: a line needs a title or a description");
  }
  return {};
}

// The item number as stored (two decimals), from what was typed.
Outcome<std::string> ItemNumber(const std::string& typed) {
  // ParseMoney gives cents, and the number must be above zero and below 100,000,000.00. For
  // example, "2.5" parses to 250 cents and is stored as Decimal(250). Zero, a negative number, or
  // text that is not a number is refused on item_number.
  auto cents = pricing::ParseMoney(typed);
  if (!cents || *cents <= 0 || *cents >= 100'000'000'00) {
    return {
        {},
        Invalid("item_number", "item_number: \"" + typed + "\" is not a positive number such as 3 or 2.5")};
  }
  return {pricing::Decimal(*cents), {}};
}

// The next item number of the document: the highest plus one.
Outcome<std::string> NextItemNumber(const Queries& q, const Context& ctx, int32_t document_id) {
  // A document with no lines has a NULL maximum, and an unreadable maximum also counts as 0, so
  // the first number is Decimal(100). A maximum of "3.50" gives 350 + 100 = 450. The caller must
  // hold the document's lock, or two adds could read the same maximum.
  auto [max, err] = q.GetMaxItemNumber(ctx, document_id);
  if (!err.ok()) return {{}, Internal(err)};
  int64_t cents = 0;
  if (max.Valid) cents = pricing::ParseMoney(max.Bytes).value_or(0);
  return {pricing::Decimal(cents + 100), {}};
}

// Only the priced fields go to pricing. A refusal from pricing becomes kInvalid under pricing's
// own field name, and ToStored turns the figures into the column texts that SetPriceColumns
// writes.
Outcome<pricing::StoredLine> Priced(const LineInput& in) {
  pricing::LineInput p;
  p.quantity = in.quantity;
  p.unit_price = in.unit_price;
  p.discount_percent = in.discount_percent;
  p.discount_amount = in.discount_amount;
  p.text_price = in.text_price;
  p.option = in.option;
  auto [figures, err] = pricing::PriceLine(p);
  if (!err.ok()) return {{}, Invalid(err.field, err.message)};
  return {pricing::ToStored(p, figures), {}};
}

// Locks the document for a change of its lines and refuses an issued one.
Problem LockForLines(const Queries& q, const SaleStatements& s, const Context& ctx, int32_t document_id) {
  // NoRows from the lock itself means the document does not exist. The lock is taken before the
  // state is read, so the state cannot change between this check and the write.
  if (Error err = s.LockDocument(ctx, document_id); !err.ok()) {
    if (err == NoRows()) return NotFound("Document not found");
    return Internal(err);
  }
  // A document that has no sale row is not refused here and may change its lines. When the
  // document's reference cannot be read, the message falls back to a generic name.
  auto [sale, err] = s.GetSale(ctx, document_id);
  if (err.ok() && sale.state == "issued") {
    auto [doc, doc_err] = q.GetDocument(ctx, document_id);
    std::string name = doc_err.ok() ? doc.kez_reference : "The document";
    return Conflict(name + " is issued, so its lines can no longer change: make a new revision.");
  }
  if (!err.ok() && !(err == NoRows())) return Internal(err);
  return {};
}

// With no product given there is nothing to check. An unknown id is refused as the caller's input
// (kInvalid), not as kNotFound.
Problem CheckProduct(const Queries& q, const Context& ctx, const std::optional<int32_t>& product_id) {
  if (!product_id) return {};
  auto [product, err] = q.GetProduct(ctx, *product_id);
  if (err == NoRows())
    return Invalid("product_id", "product_id: no product has the id " + std::to_string(*product_id));
  if (!err.ok()) return Internal(err);
  return {};
}

// A typed item number must not be another line's (`except_id` is the line
// being edited); the caller holds the document's lock.
Problem CheckNumberFree(const SaleStatements& s, const Context& ctx, int32_t document_id,
                        const std::optional<std::string>& number, int32_t except_id) {
  // With no typed number there is nothing to check: AddLine then takes the next number under the
  // same lock, and EditLine keeps the line's own number. AddLine passes 0 for `except_id`.
  if (!number) return {};
  auto [count, err] = s.CountItemNumber(ctx, document_id, *number, except_id);
  if (!err.ok()) return Internal(err);
  if (count > 0) return Invalid("item_number", "item_number: " + *number + " is taken by another line");
  return {};
}

// kUnpriced falls through to the return after the switch, so any value that is not priced or text
// is reported as "unpriced".
std::string KindText(pricing::LineFigures::Kind kind) {
  switch (kind) {
    case pricing::LineFigures::Kind::kPriced: return "priced";
    case pricing::LineFigures::Kind::kText: return "text";
    case pricing::LineFigures::Kind::kUnpriced: break;
  }
  return "unpriced";
}

// A line as typed, checked and priced before any lock is taken.
struct PreparedLine {
  pricing::StoredLine stored;
  std::optional<std::string> number;  // a typed item number, as stored
};

// All checks that need no database run here, in order: lengths, pricing, then the item number.
// Refused input therefore never opens a transaction or takes a lock.
Outcome<PreparedLine> Prepare(const LineInput& in) {
  Outcome<PreparedLine> out;
  if (out.problem = CheckInput(in); !out.problem.ok()) return out;
  auto priced = Priced(in);
  if (!priced.problem.ok()) return {{}, priced.problem};
  out.value.stored = std::move(priced.value);
  if (!in.item_number.empty()) {
    auto number = ItemNumber(in.item_number);
    if (!number.problem.ok()) return {{}, number.problem};
    out.value.number = std::move(number.value);
  }
  return out;
}

}  // namespace

// The product check, the number check and the choice of the next number all run after
// LockForLines. Two adds to one document therefore take turns and cannot store the same number.
// The new row is read back only after the commit.
Outcome<LineItem> SaleDesk::AddLine(const Context& ctx, int32_t document_id, const LineInput& in) const {
  Outcome<LineItem> out;
  auto prepared = Prepare(in);
  if (!prepared.problem.ok()) return {{}, prepared.problem};
  const std::optional<std::string>& typed_number = prepared.value.number;
  int64_t new_id = 0;
  out.problem = InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    if (Problem p = LockForLines(q, s, ctx, document_id); !p.ok()) return p;
    if (Problem p = CheckProduct(q, ctx, in.product_id); !p.ok()) return p;
    if (Problem p = CheckNumberFree(s, ctx, document_id, typed_number, 0); !p.ok()) return p;
    CreateLineItemParams li;
    if (typed_number) {
      li.item_number = *typed_number;
    } else {
      auto next = NextItemNumber(q, ctx, document_id);
      if (!next.problem.ok()) return next.problem;
      li.item_number = next.value;
    }
    li.quantity = in.quantity;
    li.title = in.title;
    li.description = in.description;
    li.document_id = document_id;
    // With no product given, the column is left unset.
    if (in.product_id) li.product_id = {*in.product_id, true};
    SetPriceColumns(prepared.value.stored, &li);
    auto [result, err] = q.CreateLineItem(ctx, li);
    if (!err.ok()) return Internal(err);
    // InsertID is 64-bit, and it is narrowed to the 32-bit id when the row is read back.
    new_id = result.InsertID;
    return {};
  });
  if (!out.problem.ok()) return out;
  // This read back uses the desk's own handle, not the transaction that has already ended.
  auto [item, err] = Queries(*db_).GetLineItem(ctx, static_cast<int32_t>(new_id));
  if (!err.ok()) return {{}, Internal(err)};
  out.value = std::move(item);
  return out;
}

Outcome<LineItem> SaleDesk::EditLine(const Context& ctx, int32_t document_id, int32_t line_id,
                                     const LineInput& in) const {
  Outcome<LineItem> out;
  auto prepared = Prepare(in);
  if (!prepared.problem.ok()) return {{}, prepared.problem};
  const std::optional<std::string>& typed_number = prepared.value.number;
  out.problem = InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    if (Problem p = LockForLines(q, s, ctx, document_id); !p.ok()) return p;
    // The caller's check runs after the lock and before anything is read or written. A refusal
    // from it ends the transaction with nothing changed.
    if (in.unchanged) {
      if (Problem p = in.unchanged(tx); !p.ok()) return p;
    }
    auto [item, err] = q.GetLineItem(ctx, line_id);
    // A line that belongs to another document is reported exactly as a missing one, so one
    // document's id cannot be used to reach another document's lines.
    if (err == NoRows() || (err.ok() && item.document_id != document_id)) {
      return NotFound("Line item not found");
    }
    if (!err.ok()) return Internal(err);
    if (Problem p = CheckProduct(q, ctx, in.product_id); !p.ok()) return p;
    if (Problem p = CheckNumberFree(s, ctx, document_id, typed_number, line_id); !p.ok()) return p;
    UpdateLineItemParams li;
    li.id = line_id;
    // With no typed number, the line keeps its stored number.
    li.item_number = typed_number.value_or(item.item_number);
    li.quantity = in.quantity;
    li.title = in.title;
    li.description = in.description;
    li.document_id = document_id;
    if (in.product_id) li.product_id = {*in.product_id, true};
    // LineInput has no costing, so the stored costing_id is carried over unchanged.
    li.costing_id = item.costing_id;
    SetPriceColumns(prepared.value.stored, &li);
    if (Error e = q.UpdateLineItem(ctx, li); !e.ok()) return Internal(e);
    return {};
  });
  if (!out.problem.ok()) return out;
  auto [item, err] = Queries(*db_).GetLineItem(ctx, line_id);
  if (!err.ok()) return {{}, Internal(err)};
  out.value = std::move(item);
  return out;
}

// Deleting takes the same lock and the same refusal of an issued document. The remaining lines
// keep their numbers, and the next number still comes from the highest one left.
Problem SaleDesk::DeleteLine(const Context& ctx, int32_t document_id, int32_t line_id) const {
  return InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    if (Problem p = LockForLines(q, s, ctx, document_id); !p.ok()) return p;
    auto [item, err] = q.GetLineItem(ctx, line_id);
    if (err == NoRows() || (err.ok() && item.document_id != document_id)) {
      return NotFound("Line item not found");
    }
    if (!err.ok()) return Internal(err);
    if (Error e = q.DeleteLineItem(ctx, line_id); !e.ok()) return Internal(e);
    return {};
  });
}

// This runs outside any transaction, so it reads each part separately. The document is looked up
// first, so an unknown id gives kNotFound rather than an empty list of lines.
Outcome<DocumentTotals> SaleDesk::Totals(const Context& ctx, int32_t document_id) const {
  Outcome<DocumentTotals> out;
  Queries q(*db_);
  SaleStatements s(*db_);
  if (auto [doc, err] = q.GetDocument(ctx, document_id); !err.ok()) {
    if (err == NoRows()) return {{}, NotFound("Document not found")};
    return {{}, Internal(err)};
  }
  DocumentTotals& t = out.value;
  // A document from before the chain keeps the usual GST.
  if (auto [sale, err] = s.GetSale(ctx, document_id); err.ok()) {
    // With no sale row, gst keeps its default of true.
    t.gst = sale.gst;
  } else if (!(err == NoRows())) {
    return {{}, Internal(err)};
  }
  auto rate = GstRate(ctx);
  if (!rate.problem.ok()) return {{}, rate.problem};
  // The rate is held in hundredths, so 1000 is written out by PercentText as the header's "10.00".
  t.gst_rate = pricing::PercentText(rate.value);
  auto [items, err] = q.ListLineItemsByDocument(ctx, document_id);
  if (!err.ok()) return {{}, Internal(err)};
  std::vector<pricing::LineFigures> figures;
  figures.reserve(items.size());
  for (const LineItem& item : items) {
    const pricing::StoredLine stored = StoredOf(item);
    LineFiguresRow row;
    row.line_item_id = item.id;
    row.item_number = item.item_number;
    row.title = item.title;
    row.quantity = item.quantity;
    row.option = item.option;
    // Agreement is judged before the figures are read, so a line whose columns pricing would store
    // differently is still listed with its reason.
    row.agrees = pricing::AgreesWithPricing(stored, &row.disagreement);
    auto [f, f_err] = pricing::FiguresOfStored(stored);
    // Such a line is shown to the caller but never reaches `figures`, so nothing it holds is added
    // into the totals.
    if (!f_err.ok()) {
      // A column nobody can read as money counts for nothing, and says so.
      row.kind = "unpriced";
      row.agrees = false;
      row.disagreement = f_err.message;
      t.stored_lines_agree = false;
      t.lines.push_back(std::move(row));
      continue;
    }
    // A single disagreeing line is enough to turn stored_lines_agree off, and it never turns back
    // on.
    t.stored_lines_agree = t.stored_lines_agree && row.agrees;
    row.kind = KindText(f.kind);
    row.text_price = f.text_price;
    // Only a priced line gets money columns. Text and unpriced lines leave them at their defaults.
    if (f.kind == pricing::LineFigures::Kind::kPriced) {
      row.unit_price = pricing::Decimal(f.unit_cents);
      row.gross_total = pricing::Decimal(f.gross_total);
      if (f.discount_percent_hundredths)
        row.discount_percent = pricing::PercentText(*f.discount_percent_hundredths);
      row.discount_total = pricing::Decimal(f.discount_total);
      row.net_unit = pricing::Decimal(f.net_unit);
      row.net_total = pricing::Decimal(f.net_total);
    }
    row.counts = f.counts();
    figures.push_back(f);
    t.lines.push_back(std::move(row));
  }
  // The totals come only from the readable lines, using the document's GST flag and the rate in
  // hundredths.
  const pricing::Totals totals = pricing::TotalsOf(figures, t.gst, rate.value);
  t.totals.subtotal = pricing::Decimal(totals.subtotal);
  t.totals.gst = pricing::Decimal(totals.gst);
  t.totals.total = pricing::Decimal(totals.total);
  return out;
}

}  // namespace kez::sales

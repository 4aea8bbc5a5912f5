/*
 * Builds the version checks for the sale forms. A version is a digest of the stored rows' JSON.
 * Each check is a closure that the sale desk runs with its transaction: it rereads the rows and
 * recomputes the digest. When the digest differs from the one the form carried, it stores the
 * newer version and the differing fields in the caller's StaleSave and returns a conflict.
 */
#include "handlers/sale_versions.h"

#include <utility>

#include "db/statements/queries.h"
#include "db/statements/sales.h"
#include "handlers/record_version.h"

namespace kez {
namespace {

std::string TextOf(const NullableString& s) { return s.Valid ? s.String : std::string(); }

std::vector<FieldPair> HeaderPairs(const Document& doc, const DocumentSale* sale,
                                   const sales::HeaderInput& in) {
  // A field the form did not send counts as the stored value on both sides, so DifferingRows drops
  // it.
  auto yours = [](const std::optional<std::string>& typed, const std::string& stored) {
    return typed.value_or(stored);
  };
  // With no sale row, these match WritePanel's defaults: empty text and GST on.
  std::string contact = sale ? sale->contact : "", comments = sale ? sale->comments : "",
              commercial = sale ? sale->commercial_comments : "";
  bool gst = sale ? sale->gst : true;
  std::string customer =
      sale && sale->customer_id.Valid ? std::to_string(sale->customer_id.Int32) : std::string();
  std::vector<FieldPair> pairs{
      {"Reference", doc.kez_reference, yours(in.reference, doc.kez_reference)},
      {"Contact", contact, yours(in.contact, contact)},
      {"Bill to", TextOf(doc.bill_to), yours(in.bill_to, TextOf(doc.bill_to))},
      {"Ship to", TextOf(doc.ship_to), yours(in.ship_to, TextOf(doc.ship_to))},
      {"Shipping details", TextOf(doc.shipping_details),
       yours(in.shipping_details, TextOf(doc.shipping_details))},
      {"Comments", comments, yours(in.comments, comments)},
      {"Commercial comments", commercial, yours(in.commercial_comments, commercial)},
      {"Customer (id)", customer, in.customer_id ? std::to_string(*in.customer_id) : customer},
      {"GST applies", gst ? "Yes" : "No", in.gst.value_or(gst) ? "Yes" : "No"},
  };
  return pairs;
}

}  // namespace

templates::Value DifferingRows(const std::vector<FieldPair>& pairs) {
  std::vector<templates::Value> rows;
  for (const FieldPair& p : pairs) {
    // Equal pairs are left out, so the conflict table lists only the fields where the stored value
    // and the user's value differ.
    if (p.theirs == p.yours) continue;
    templates::Map row;
    row.Set("Label", std::string(p.label));
    row.Set("Theirs", p.theirs);
    row.Set("Yours", p.yours);
    rows.emplace_back(std::move(row));
  }
  return templates::Value(std::move(rows));
}

std::string HeaderVersion(const Document& doc, const DocumentSale* sale) {
  // The sale row's JSON is appended only when the row is present; a document without one hashes
  // its documents row alone.
  return DigestOf(json::Marshal(doc) + (sale ? json::Marshal(*sale) : std::string()));
}

sales::Unchanged HeaderUnchanged(int32_t document_id, std::string version, sales::HeaderInput yours,
                                 StaleSave* stale) {
  // The version and the input are copied into the closure, but stale is only a pointer, so the
  // caller's StaleSave must outlive the desk's call.
  return [document_id, version = std::move(version), yours = std::move(yours),
          stale](DBTX& tx) -> sales::Problem {
    const Context& ctx = Context::Background();
    // Reads use the desk's transaction handle, so they see the rows as that transaction sees them.
    auto [doc, err] = Queries(tx).GetDocument(ctx, document_id);
    if (!err.ok()) return {};  // the desk answers a missing document itself
    auto [sale, sale_err] = SaleStatements(tx).GetSale(ctx, document_id);
    // A sale row that is missing is normal and hashes as absent; any other read error is internal.
    if (!sale_err.ok() && !(sale_err == NoRows())) return sales::Internal(sale_err);
    const DocumentSale* known = sale_err.ok() ? &sale : nullptr;
    std::string current = HeaderVersion(doc, known);
    // Unchanged since the form was shown: no problem is returned, and the save goes on.
    if (current == version) return {};
    stale->current = std::move(current);
    stale->theirs = DifferingRows(HeaderPairs(doc, known, yours));
    return sales::Conflict(StaleMessage("document"));
  };
}

sales::Unchanged LineUnchanged(int32_t line_id, std::string version,
                               std::vector<FieldPair> (*pairs)(const LineItem& stored,
                                                               const sales::LineInput& yours),
                               sales::LineInput yours, StaleSave* stale) {
  return [line_id, version = std::move(version), pairs, yours = std::move(yours),
          stale](DBTX& tx) -> sales::Problem {
    const Context& ctx = Context::Background();
    // A line item has one row, so its version is VersionOf that row, and the caller's function
    // supplies the field pairs.
    auto [item, err] = Queries(tx).GetLineItem(ctx, line_id);
    if (!err.ok()) return {};  // the desk answers a missing line itself
    std::string current = VersionOf(item);
    if (current == version) return {};
    stale->current = std::move(current);
    stale->theirs = DifferingRows(pairs(item, yours));
    return sales::Conflict(StaleMessage("line item"));
  };
}

}  // namespace kez

// Where a document stands in its sale: its enquiry, customer, source and
// what was made from it. Reads only; no transaction needed.
#include "db/statements/queries.h"
#include "db/statements/sales.h"
#include "sales/sale_desk.h"
#include "sales/transaction.h"

namespace kez::sales {

// Fills out.value in place, so every early return hands back an empty value with its problem.
Outcome<Links> SaleDesk::GetLinks(const Context& ctx, int32_t document_id) const {
  Outcome<Links> out;
  Queries q(*db_);
  SaleStatements s(*db_);
  // Only a missing main document is NotFound; any other read error becomes Internal.
  auto [row, err] = s.GetSaleDocument(ctx, document_id);
  if (err == NoRows()) return {{}, NotFound("Document not found")};
  if (!err.ok()) return {{}, Internal(err)};
  Links& links = out.value;
  links.document = std::move(row);
  // Enquiry, customer and source are each looked up only when their id is set. An id whose row is
  // gone (NoRows) just leaves that link empty, while any other error discards everything gathered
  // and returns Internal.
  if (links.document.enquiry_id.Valid) {
    auto [enquiry, e_err] = q.GetEnquiry(ctx, links.document.enquiry_id.Int32);
    if (e_err.ok()) {
      links.enquiry = std::move(enquiry);
    } else if (!(e_err == NoRows())) {
      return {{}, Internal(e_err)};
    }
  }
  if (links.document.customer_id.Valid) {
    auto [customer, c_err] = q.GetCustomer(ctx, links.document.customer_id.Int32);
    if (c_err.ok()) {
      links.customer = std::move(customer);
    } else if (!(c_err == NoRows())) {
      return {{}, Internal(c_err)};
    }
  }
  if (links.document.source_document_id.Valid) {
    auto [source, s_err] = s.GetSaleDocument(ctx, links.document.source_document_id.Int32);
    if (s_err.ok()) {
      links.source = std::move(source);
    } else if (!(s_err == NoRows())) {
      return {{}, Internal(s_err)};
    }
  }
  // Unlike the three links above, the derived list is fetched every time, keyed by this document's
  // id, and any failure of it is Internal.
  auto [derived, d_err] = s.ListDerivedDocuments(ctx, document_id);
  if (!d_err.ok()) return {{}, Internal(d_err)};
  links.derived = std::move(derived);
  return out;
}

}  // namespace kez::sales

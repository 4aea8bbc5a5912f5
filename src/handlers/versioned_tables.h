// The record kinds whose saves are checked against the version the page or
// the client saw (record_version.h): each one's table and its name in the
// refusal messages.
#pragma once

#include "handlers/record_version.h"
#include "records/models.h"

namespace kez {

inline constexpr Versioned<Customer> kCustomerRow{"customers", "customer"};
inline constexpr Versioned<Enquiry> kEnquiryRow{"enquiries", "enquiry"};
inline constexpr Versioned<Product> kProductRow{"products", "product"};
inline constexpr Versioned<PurchaseOrder> kPurchaseOrderRow{"purchase_orders", "purchase order"};
inline constexpr Versioned<Address> kAddressRow{"addresses", "address"};
inline constexpr Versioned<Document> kDocumentRow{"documents", "document"};
inline constexpr Versioned<LineItem> kLineItemRow{"line_items", "line item"};

// The version of the row `id` for a page to send back, "" when it cannot be
// read (the page then saves without a check, as it always did).
template <class R>
std::string PageVersion(const Queries& queries, const Context& ctx, const Versioned<R>& kind, int32_t id) {
  auto [row, err] = RowReads(queries.db()).Read<R>(ctx, kind.table, id, RowReads::Lock::kNone);
  return err.ok() ? VersionOf(row) : std::string();
}

}  // namespace kez

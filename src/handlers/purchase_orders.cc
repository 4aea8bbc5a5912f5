/*
 * Routes each purchase-order request to a shared serving helper and hands it the purchase-order
 * query to run, as a lambda, together with the purchase order's error texts and kPurchaseOrderRow.
 * List, Get, Create and Search capture queries_. Update and Delete take the Queries they are given
 * instead, so the helper can run the change on a Queries other than queries_, such as one bound to
 * a transaction. It has the same shape as the product handler, with only the types, queries and
 * texts swapped.
 */
#include "handlers/purchase_orders.h"

#include "handlers/guarded_shapes.h"
#include "handlers/versioned_tables.h"

namespace kez {
namespace {

// The two messages for a purchase-order id that cannot be read and for one that is not found.
constexpr RecordTexts kTexts{"Invalid purchase order ID", "Purchase order not found"};

}  // namespace

std::unique_ptr<PurchaseOrderHandler> NewPurchaseOrderHandler(Queries& queries) {
  return std::make_unique<PurchaseOrderHandler>(queries);
}

void PurchaseOrderHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w,
            [&](const Context& ctx, const PageParams& p) { return queries_.ListPurchaseOrders(ctx, p); });
}

void PurchaseOrderHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, kPurchaseOrderRow,
           [&](const Context& ctx, int32_t id) { return queries_.GetPurchaseOrder(ctx, id); });
}

void PurchaseOrderHandler::Create(http::Request& req, http::ResponseWriter& w) {
  ServeJSONCreate<CreatePurchaseOrderParams>(req, w,
                                             [&](const Context& ctx, const CreatePurchaseOrderParams& p) {
                                               return queries_.CreatePurchaseOrder(ctx, p);
                                             });
}

void PurchaseOrderHandler::Update(http::Request& req, http::ResponseWriter& w) {
  // kTexts and kPurchaseOrderRow are the same values that Get and Delete pass, so all three name
  // the same row kind.
  ServeGuardedJSONUpdate<UpdatePurchaseOrderParams>(
      req, w, kTexts, queries_, kPurchaseOrderRow,
      [](const Queries& q, const Context& ctx, const UpdatePurchaseOrderParams& p) {
        return q.UpdatePurchaseOrder(ctx, p);
      });
}

void PurchaseOrderHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeGuardedByID(
      req, w, kTexts, queries_, kPurchaseOrderRow,
      [](const Queries& q, const Context& ctx, int32_t id) { return q.DeletePurchaseOrder(ctx, id); });
}

void PurchaseOrderHandler::Search(http::Request& req, http::ResponseWriter& w) {
  // Paging arrives from the helper already read; only its limit and offset reach the title search,
  // in that field order.
  ServeSearch(req, w, [&](const Context& ctx, const std::string& q, Paging p) {
    return queries_.SearchPurchaseOrdersByTitle(ctx, SearchPurchaseOrdersByTitleParams{q, p.limit, p.offset});
  });
}

}  // namespace kez

#include "handlers/purchase_orders.h"

#include "handlers/shapes.h"

namespace kez {
namespace {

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
  ServeGet(req, w, kTexts,
           [&](const Context& ctx, int32_t id) { return queries_.GetPurchaseOrder(ctx, id); });
}

void PurchaseOrderHandler::Create(http::Request& req, http::ResponseWriter& w) {
  ServeJSONCreate<CreatePurchaseOrderParams>(req, w,
                                             [&](const Context& ctx, const CreatePurchaseOrderParams& p) {
                                               return queries_.CreatePurchaseOrder(ctx, p);
                                             });
}

void PurchaseOrderHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeJSONUpdate<UpdatePurchaseOrderParams>(req, w, kTexts,
                                             [&](const Context& ctx, const UpdatePurchaseOrderParams& p) {
                                               return queries_.UpdatePurchaseOrder(ctx, p);
                                             });
}

void PurchaseOrderHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts,
            [&](const Context& ctx, int32_t id) { return queries_.DeletePurchaseOrder(ctx, id); });
}

void PurchaseOrderHandler::Search(http::Request& req, http::ResponseWriter& w) {
  ServeSearch(req, w, [&](const Context& ctx, const std::string& q, Paging p) {
    return queries_.SearchPurchaseOrdersByTitle(ctx, SearchPurchaseOrdersByTitleParams{q, p.limit, p.offset});
  });
}

}  // namespace kez

#include "handlers/products.h"

#include "handlers/shapes.h"

namespace kez {
namespace {

constexpr RecordTexts kTexts{"Invalid product ID", "Product not found"};

}  // namespace

std::unique_ptr<ProductHandler> NewProductHandler(Queries& queries) {
  return std::make_unique<ProductHandler>(queries);
}

void ProductHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListProducts(ctx, p); });
}

void ProductHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.GetProduct(ctx, id); });
}

void ProductHandler::Create(http::Request& req, http::ResponseWriter& w) {
  ServeJSONCreate<CreateProductParams>(req, w, [&](const Context& ctx, const CreateProductParams& p) {
    return queries_.CreateProduct(ctx, p);
  });
}

void ProductHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeJSONUpdate<UpdateProductParams>(req, w, kTexts, [&](const Context& ctx, const UpdateProductParams& p) {
    return queries_.UpdateProduct(ctx, p);
  });
}

void ProductHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.DeleteProduct(ctx, id); });
}

void ProductHandler::Search(http::Request& req, http::ResponseWriter& w) {
  ServeSearch(req, w, [&](const Context& ctx, const std::string& q, Paging p) {
    return queries_.SearchProductsByTitle(ctx, SearchProductsByTitleParams{q, p.limit, p.offset});
  });
}

}  // namespace kez

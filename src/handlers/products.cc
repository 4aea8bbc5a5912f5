/*
 * Routes each product request to a shared serving helper and hands it the product query to run, as
 * a lambda, together with the product's error texts and kProductRow. List, Get, Create and Search
 * capture queries_. Update and Delete instead take the Queries they are passed, so the helper can
 * run them on a Queries other than queries_, such as one bound to a transaction. Search maps the
 * helper's paging onto the title search's limit and offset.
 */
#include "handlers/products.h"

#include "handlers/guarded_shapes.h"
#include "handlers/versioned_tables.h"

namespace kez {
namespace {

// The texts for an unreadable id and for a product that is not there, shared by Get, Update and
// Delete.
constexpr RecordTexts kTexts{"Invalid product ID", "Product not found"};

}  // namespace

std::unique_ptr<ProductHandler> NewProductHandler(Queries& queries) {
  return std::make_unique<ProductHandler>(queries);
}

void ProductHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListProducts(ctx, p); });
}

void ProductHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, kProductRow,
           [&](const Context& ctx, int32_t id) { return queries_.GetProduct(ctx, id); });
}

void ProductHandler::Create(http::Request& req, http::ResponseWriter& w) {
  ServeJSONCreate<CreateProductParams>(req, w, [&](const Context& ctx, const CreateProductParams& p) {
    return queries_.CreateProduct(ctx, p);
  });
}

void ProductHandler::Update(http::Request& req, http::ResponseWriter& w) {
  // The lambda captures nothing and calls UpdateProduct on whichever Queries the helper supplies.
  // queries_ is passed separately, so the helper holds a Queries of its own to start from.
  ServeGuardedJSONUpdate<UpdateProductParams>(
      req, w, kTexts, queries_, kProductRow,
      [](const Queries& q, const Context& ctx, const UpdateProductParams& p) {
        return q.UpdateProduct(ctx, p);
      });
}

void ProductHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeGuardedByID(req, w, kTexts, queries_, kProductRow,
                   [](const Queries& q, const Context& ctx, int32_t id) { return q.DeleteProduct(ctx, id); });
}

void ProductHandler::Search(http::Request& req, http::ResponseWriter& w) {
  ServeSearch(req, w, [&](const Context& ctx, const std::string& q, Paging p) {
    // The search text, limit and offset go positionally into the parameter struct, so their order
    // must follow the struct's fields.
    return queries_.SearchProductsByTitle(ctx, SearchProductsByTitleParams{q, p.limit, p.offset});
  });
}

}  // namespace kez

// The statements on the product catalogue: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Holds the product statements and the Queries methods that run them. Methods taking a params
// struct hand its fields to RefsOf, so each struct's field order must match its statement's
// placeholders; the rest bind a lone id through Args. The ten values here follow the column list
// as written.
constexpr std::string_view kCreateProduct = R"sql(-- name: CreateProduct :execresult
INSERT INTO products (
    principle_id, product_category_id, title, description,
    model_number, model_number_format, notes, stock,
    item_code, item_description
) VALUES (
    ?, ?, ?, ?, ?, ?, ?, ?, ?, ?
)
)sql";

constexpr std::string_view kGetProduct = R"sql(-- name: GetProduct :one
SELECT id, principle_id, product_category_id, title, description, model_number, model_number_format, notes, stock, item_code, item_description FROM products
WHERE id = ? LIMIT 1
)sql";

// Binds limit then offset, after the fields of ListProductsParams.
constexpr std::string_view kListProducts = R"sql(-- name: ListProducts :many
SELECT id, principle_id, product_category_id, title, description, model_number, model_number_format, notes, stock, item_code, item_description FROM products
ORDER BY title
LIMIT ? OFFSET ?
)sql";

// Matches the title anywhere; the text binds first, then limit and offset.
constexpr std::string_view kSearchProductsByTitle = R"sql(-- name: SearchProductsByTitle :many
SELECT id, principle_id, product_category_id, title, description, model_number, model_number_format, notes, stock, item_code, item_description FROM products
WHERE title LIKE CONCAT('%', ?, '%')
ORDER BY title
LIMIT ? OFFSET ?
)sql";

// The id is bound last, after the ten values it sets, so it must be the last field of
// UpdateProductParams.
constexpr std::string_view kUpdateProduct = R"sql(-- name: UpdateProduct :exec
UPDATE products
SET principle_id = ?,
    product_category_id = ?,
    title = ?,
    description = ?,
    model_number = ?,
    model_number_format = ?,
    notes = ?,
    stock = ?,
    item_code = ?,
    item_description = ?
WHERE id = ?
)sql";

// An id with no product matches no row and deletes nothing.
constexpr std::string_view kDeleteProduct = R"sql(-- name: DeleteProduct :exec
DELETE FROM products
WHERE id = ?
)sql";

}  // namespace

// The result comes from ExecResultOf, unlike UpdateProduct and DeleteProduct, which return only an
// Error.
Result<ExecResult> Queries::CreateProduct(const Context& ctx, const CreateProductParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreateProduct, runner::RefsOf(arg));
}

// One expects a single row; the statement's LIMIT 1 keeps it to at most one.
Result<Product> Queries::GetProduct(const Context& ctx, int32_t id) const {
  return runner::One<Product>(*db_, ctx, kGetProduct, runner::Args(id));
}

Result<std::vector<Product>> Queries::ListProducts(const Context& ctx, const ListProductsParams& arg) const {
  return runner::Many<Product>(*db_, ctx, kListProducts, runner::RefsOf(arg));
}

// The params go through RefsOf, so their order must be the text, then limit, then offset.
Result<std::vector<Product>> Queries::SearchProductsByTitle(const Context& ctx,
                                                            const SearchProductsByTitleParams& arg) const {
  return runner::Many<Product>(*db_, ctx, kSearchProductsByTitle, runner::RefsOf(arg));
}

// Exec returns only an Error, so nothing here reports how many rows the update changed.
Error Queries::UpdateProduct(const Context& ctx, const UpdateProductParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateProduct, runner::RefsOf(arg));
}

Error Queries::DeleteProduct(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kDeleteProduct, runner::Args(id));
}

}  // namespace kez

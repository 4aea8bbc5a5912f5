// The statements on countries: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Every country, alphabetical, with no limit on the count.
constexpr std::string_view kGetAllCountries = R"sql(-- name: GetAllCountries :many
SELECT id, name FROM countries ORDER BY name
)sql";

constexpr std::string_view kGetCountry = R"sql(-- name: GetCountry :one
SELECT id, name FROM countries
WHERE id = ? LIMIT 1
)sql";

// The two placeholders take the page size and then the number of rows to skip, bound in turn from
// ListCountriesParams.
constexpr std::string_view kListCountries = R"sql(-- name: ListCountries :many
SELECT id, name FROM countries
ORDER BY name
LIMIT ? OFFSET ?
)sql";

// The term matches as a substring anywhere in the name, and any % or _ it contains still acts as a
// LIKE wildcard. At most ten rows come back, however many match.
constexpr std::string_view kSearchCountriesByName = R"sql(-- name: SearchCountriesByName :many
SELECT id, name FROM countries
WHERE name LIKE CONCAT('%', ?, '%')
ORDER BY name
LIMIT 10
)sql";

// The caller reads the new country's id from the InsertID of the returned ExecResult.
constexpr std::string_view kCreateCountry = R"sql(-- name: CreateCountry :execresult
INSERT INTO countries (name) VALUES (?)
)sql";

// Binding order is the new name, then the id.
constexpr std::string_view kUpdateCountry = R"sql(-- name: UpdateCountry :exec
UPDATE countries SET name = ? WHERE id = ?
)sql";

constexpr std::string_view kDeleteCountry = R"sql(-- name: DeleteCountry :exec
DELETE FROM countries WHERE id = ?
)sql";

}  // namespace

Result<std::vector<Country>> Queries::GetAllCountries(const Context& ctx) const {
  return runner::Many<Country>(*db_, ctx, kGetAllCountries, {});
}

Result<Country> Queries::GetCountry(const Context& ctx, int32_t id) const {
  // The runner answers NoRows when no country has this id.
  return runner::One<Country>(*db_, ctx, kGetCountry, runner::Args(id));
}

Result<std::vector<Country>> Queries::ListCountries(const Context& ctx,
                                                    const ListCountriesParams& arg) const {
  return runner::Many<Country>(*db_, ctx, kListCountries, runner::RefsOf(arg));
}

Result<std::vector<Country>> Queries::SearchCountriesByName(const Context& ctx,
                                                            const std::string& concat) const {
  return runner::Many<Country>(*db_, ctx, kSearchCountriesByName, runner::Args(concat));
}

Result<ExecResult> Queries::CreateCountry(const Context& ctx, const std::string& name) const {
  return runner::ExecResultOf(*db_, ctx, kCreateCountry, runner::Args(name));
}

Error Queries::UpdateCountry(const Context& ctx, const UpdateCountryParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateCountry, runner::RefsOf(arg));
}

Error Queries::DeleteCountry(const Context& ctx, int32_t id) const {
  // The result carries no row count, so the caller cannot tell from it whether any row was
  // deleted.
  return runner::Exec(*db_, ctx, kDeleteCountry, runner::Args(id));
}

}  // namespace kez

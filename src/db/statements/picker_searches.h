// PickerSearches: what the search-as-you-type pickers offer for the words a
// person typed: products by title, model number, item code or their
// principle's short name or code; customers by any part of the name or
// trading name. Rows come ranked: an exact match first, then those that
// start with the words, then those that merely hold them; within a rank by
// name. Kept apart from Queries, whose catalogue is fixed; no state of its
// own, shared by all request threads without locks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "db/driver/dbtx.h"
#include "records/models.h"

namespace kez {

class PickerSearches {
 public:
  explicit PickerSearches(DBTX& db) : db_(&db) {}

  Result<std::vector<Product>> Products(const Context& ctx, std::string_view text, int32_t limit) const;
  Result<std::vector<Customer>> Customers(const Context& ctx, std::string_view text, int32_t limit) const;

 private:
  DBTX* db_;
};

}  // namespace kez

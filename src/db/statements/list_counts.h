// ListCounts: how many rows each paged list has in all, so that a pager can
// say "page 3 of 134" and offer the last page. Each count has the same
// conditions as the list statement it stands beside; the list statements
// themselves are untouched. Kept apart from Queries, whose catalogue is
// fixed, and following its rules: errors come back unchanged, no state of
// its own, shared by all request threads without locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/error.h"
#include "db/driver/dbtx.h"

namespace kez {

// Counts that must read every row's text (a search for a part of a word)
// stop after kCountBound + 1 matching rows: beyond that a pager says "more
// than 10,000" instead of the database reading the whole office for a figure
// nobody pages through. Counts an index serves stay exact.
inline constexpr int32_t kCountBound = 10000;

class ListCounts {
 public:
  explicit ListCounts(DBTX& db) : db_(&db) {}

  // Active (archived false) or archived enquiries.
  Result<int32_t> CountEnquiries(const Context& ctx, bool archived) const;
  // Active enquiries that the enquiry search finds for `text`, at most
  // kCountBound + 1.
  Result<int32_t> CountSearchEnquiries(const Context& ctx, std::string_view text) const;
  Result<int32_t> CountCustomers(const Context& ctx) const;
  // Customers whose name or trading name contains `text`, at most
  // kCountBound + 1.
  Result<int32_t> CountSearchCustomers(const Context& ctx, std::string_view text) const;
  Result<int32_t> CountDocuments(const Context& ctx) const;
  Result<int32_t> CountDocumentsByType(const Context& ctx, std::string_view type) const;
  Result<int32_t> CountProducts(const Context& ctx) const;
  Result<int32_t> CountSearchProducts(const Context& ctx, std::string_view text) const;
  Result<int32_t> CountPurchaseOrders(const Context& ctx) const;
  Result<int32_t> CountSearchPurchaseOrders(const Context& ctx, std::string_view text) const;

 private:
  DBTX* db_;
};

}  // namespace kez

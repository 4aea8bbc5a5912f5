// PickerHandler: the rows that the search-as-you-type pickers offer, ranked
// (db/statements/picker_searches.h), as JSON arrays of the same records that
// the plain search routes answer, so that a picker shows them alike.
//   GET /pick/products?q=ORN-CRA&limit=10
//   GET /pick/customers?q=brew&limit=10
// An empty q answers an empty array; limit is 1 to 50, 10 when absent.
// Immutable; shared by all requests.
#pragma once

#include "db/statements/picker_searches.h"
#include "http/request.h"
#include "http/response_writer.h"

namespace kez {

class PickerHandler {
 public:
  explicit PickerHandler(const PickerSearches& searches) : searches_(searches) {}

  void Products(http::Request& req, http::ResponseWriter& w);
  void Customers(http::Request& req, http::ResponseWriter& w);

 private:
  const PickerSearches& searches_;
};

}  // namespace kez

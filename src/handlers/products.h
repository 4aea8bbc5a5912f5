// ProductHandler: the JSON interface to products: list, read, create, update,
// delete and search by title. Immutable; shared by all requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"

namespace kez {

class ProductHandler {
 public:
  explicit ProductHandler(Queries& queries) : queries_(queries) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  void Search(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
};

std::unique_ptr<ProductHandler> NewProductHandler(Queries& queries);

}  // namespace kez

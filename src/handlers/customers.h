// CustomerHandler: the JSON interface to customers, and the create that also
// serves the customer form of the pages (form fields, a JSON body on top,
// and a redirect to the new customer for htmx requests). Immutable; shared
// by all requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"

namespace kez {

class CustomerHandler {
 public:
  explicit CustomerHandler(Queries& queries) : queries_(queries) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  void Search(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
};

std::unique_ptr<CustomerHandler> NewCustomerHandler(Queries& queries);

}  // namespace kez

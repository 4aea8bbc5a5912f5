// CustomerHandler: the JSON interface to customers, and the create that also
// serves the customer form of the pages (form fields, a JSON body on top,
// and a redirect to the new customer for htmx requests). Immutable; shared
// by all requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

class CustomerHandler {
 public:
  CustomerHandler(Queries& queries, const TemplateManager& tmpl) : queries_(queries), tmpl_(tmpl) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  void Search(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const TemplateManager& tmpl_;
};

std::unique_ptr<CustomerHandler> NewCustomerHandler(Queries& queries, const TemplateManager& tmpl);

}  // namespace kez

// AddressHandler: customers' billing and shipping addresses as JSON (list,
// get, create, update, delete, from a form or a JSON body), and the pieces
// that the customer pages build their forms from: a drop-down of one
// customer's addresses and the blocks of address fields that a page adds
// and removes (templates/partials/addresses.html). Immutable; shared by all
// requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

class AddressHandler {
 public:
  AddressHandler(Queries& queries, const TemplateManager& tmpl) : queries_(queries), tmpl_(tmpl) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  // One customer's addresses: a <select> for page scripts, JSON otherwise.
  void CustomerAddresses(http::Request& req, http::ResponseWriter& w);
  // The block of fields for address number `increment`.
  void AddAnother(http::Request& req, http::ResponseWriter& w);
  // Nothing to do on the server: the page removes the block itself.
  void RemoveAnother(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const TemplateManager& tmpl_;
};

std::unique_ptr<AddressHandler> NewAddressHandler(Queries& queries, const TemplateManager& tmpl);

}  // namespace kez

// CountryHandler: the reference list of countries as JSON (list, get, create,
// update, delete, from a form or a JSON body) and the completion list that
// the pages' country fields ask for as the user types. Immutable; shared by
// all requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

class CountryHandler {
 public:
  CountryHandler(Queries& queries, const TemplateManager& tmpl) : queries_(queries), tmpl_(tmpl) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  // At most 10 countries whose name holds `term` (or `q`), as {id, label, value}.
  void CompleteCountry(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const TemplateManager& tmpl_;
};

std::unique_ptr<CountryHandler> NewCountryHandler(Queries& queries, const TemplateManager& tmpl);

}  // namespace kez

// StatusHandler: the enquiry statuses with their display colours as JSON
// (list, get, create, update, delete, from a form or a JSON body) and the
// status list that the pages' drop-downs read, with one status marked as
// selected. Immutable; shared by all requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

class StatusHandler {
 public:
  StatusHandler(Queries& queries, const TemplateManager& tmpl) : queries_(queries), tmpl_(tmpl) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  // The first 100 statuses as {color, id, name, selected}; `selectedId` from
  // the path marks one (text that is no number marks none).
  void JsonList(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const TemplateManager& tmpl_;
};

std::unique_ptr<StatusHandler> NewStatusHandler(Queries& queries, const TemplateManager& tmpl);

}  // namespace kez

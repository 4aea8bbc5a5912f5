// LineItemHandler: the numbered rows of a document. A JSON API (list, get,
// create, update, delete), the form routes of the document page's editor,
// three script endpoints that answer a bare word (SUCCESS, FAILURE, NO-DATA)
// and the document's rows as an HTML table body for the page's script
// (templates/partials/line_items.html).
// New items get the document's highest item number plus one, read and
// inserted in one transaction holding the document's row lock, so adds that
// race on one document still get distinct numbers. Immutable; shared by all
// requests.
#pragma once

#include <memory>
#include <string>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

class LineItemHandler {
 public:
  LineItemHandler(Queries& queries, const TemplateManager& tmpl) : queries_(queries), tmpl_(tmpl) {}

  void List(http::Request& req, http::ResponseWriter& w);
  // The one reply that other sites' scripts may read (cross-origin headers).
  void Get(http::Request& req, http::ResponseWriter& w);
  // Into the document of the path, from a form with a JSON body on top.
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  // The script endpoints: form fields in, a status word out.
  void AjaxAdd(http::Request& req, http::ResponseWriter& w);
  void AjaxEdit(http::Request& req, http::ResponseWriter& w);
  void AjaxDelete(http::Request& req, http::ResponseWriter& w);
  // Table rows for a script request, JSON otherwise.
  void GetTable(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const TemplateManager& tmpl_;
};

std::unique_ptr<LineItemHandler> NewLineItemHandler(Queries& queries, const TemplateManager& tmpl);

// The item number after `max_item_number` (GetMaxItemNumber's value) with
// two decimals: "3.00" after "2.00", "3.50" after "2.50". A value that is
// missing or no number counts as 0, so the first item is "1.00".
std::string NextItemNumber(const RawValue& max_item_number);

}  // namespace kez

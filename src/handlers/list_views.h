// ListViewsHandler: the enquiry and document lists narrowed and sorted as the
// address says (list_views.h), as table fragments that the list pages load
// in place, and the enquiry list's filter bar with its choices. The plain
// list routes answer as they always did; a page asks for a view only when
// its address holds one of the view's parameters:
//   enquiries: archived=true search customer status principle user from to sort dir=desc
//   documents: type search customer from to sort dir=desc
// A parameter that cannot be read (a date that is not YYYY-MM-DD, an id that
// is not a positive number) is left out, as if it were not given.
// Immutable; shared by all requests.
#pragma once

#include "db/statements/list_views.h"
#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

EnquiryView ReadEnquiryView(const http::Request& req);
DocumentView ReadDocumentView(const http::Request& req);
// Whether the address asks for more than the plain list route gives.
bool AsksForEnquiryView(const http::Request& req);
bool AsksForDocumentView(const http::Request& req);

class ListViewsHandler {
 public:
  ListViewsHandler(Queries& queries, const ListViews& views, const TemplateManager& tmpl)
      : queries_(queries), views_(views), tmpl_(tmpl) {}

  // GET /lists/{list}: the table block of "enquiries" or "documents" (page=N).
  void Rows(http::Request& req, http::ResponseWriter& w);
  // GET /lists/enquiries/filters: the filter bar with the statuses,
  // principles and staff to choose from.
  void EnquiryFilters(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const ListViews& views_;
  const TemplateManager& tmpl_;
};

}  // namespace kez

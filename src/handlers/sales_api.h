// SalesApiHandler: the JSON API of the sale chain under /api/v1, beside the
// fixed routes: a numbered quote for an enquiry, converting and revising a
// document, editing a draft's header and issuing it, line items as the user
// types them, and a document's links and totals as the server works them
// out (money as decimal texts such as "277.88"). Failures are plain-text
// replies: 400 naming the field, 404, 409 for a conflict with the
// document's state, 500 with the database's message. Immutable; shared by
// all requests.
#pragma once

#include <memory>

#include "db/driver/dbtx.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "sales/sale_desk.h"

namespace kez {

class SalesApiHandler {
 public:
  SalesApiHandler(const sales::SaleDesk& desk, DBTX& db) : desk_(desk), db_(db) {}

  // POST /enquiries/{id}/quotes [{"user_id"}] → 201 {"id"}
  void CreateQuote(http::Request& req, http::ResponseWriter& w);
  // GET /enquiries/{id}/documents, /customers/{id}/documents
  void EnquiryDocuments(http::Request& req, http::ResponseWriter& w);
  void CustomerDocuments(http::Request& req, http::ResponseWriter& w);
  // POST /documents/{id}/convert {"type", "user_id", "again"} → 201 {"id", "ids"}
  void Convert(http::Request& req, http::ResponseWriter& w);
  // POST /documents/{id}/revisions [{"user_id"}] → 201 {"id"}
  void Revise(http::Request& req, http::ResponseWriter& w);
  // PUT /documents/{id}/header → 204
  void UpdateHeader(http::Request& req, http::ResponseWriter& w);
  // POST /documents/{id}/issue → 204
  void Issue(http::Request& req, http::ResponseWriter& w);
  // GET /documents/{id}/links, /documents/{id}/totals
  void Links(http::Request& req, http::ResponseWriter& w);
  void Totals(http::Request& req, http::ResponseWriter& w);
  // GET /documents/{id}/lines.csv: the lines with the server's figures and
  // the totals, for a spreadsheet.
  void LinesCsv(http::Request& req, http::ResponseWriter& w);
  // POST /documents/{id}/lines → 201; PUT /documents/{id}/lines/{line} → 200;
  // DELETE /documents/{id}/lines/{line} → 204
  void AddLine(http::Request& req, http::ResponseWriter& w);
  void EditLine(http::Request& req, http::ResponseWriter& w);
  void DeleteLine(http::Request& req, http::ResponseWriter& w);

 private:
  const sales::SaleDesk& desk_;
  DBTX& db_;
};

std::unique_ptr<SalesApiHandler> NewSalesApiHandler(const sales::SaleDesk& desk, DBTX& db);

// The plain-text answer to a problem of the sale desk.
void WriteProblem(http::ResponseWriter& w, const sales::Problem& problem);

}  // namespace kez

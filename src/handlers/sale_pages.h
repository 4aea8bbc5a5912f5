// SalePagesHandler: the browser's view of the sale chain, as HTML fragments
// for htmx (templates/partials/sales.html): an enquiry's documents with
// their state and the button that makes a numbered quote; a document's sale
// box (its state, enquiry, customer, where it came from and what was made
// from it, the convert and issue buttons and the form of a draft's
// details); and the line-item editor, which sends what the user typed and
// shows what the server worked out, with the totals beside it.
//
// Every write goes through the SaleDesk. Its refusals are answered where the
// user is looking: for an htmx request a fragment that names the field or
// explains the conflict (status 200, so that htmx swaps it), otherwise a
// plain-text error with the status of the problem's kind (400, 404, 409;
// 500 for a failure of the database). Immutable; shared by all requests.
// The sale box is in sale_pages.cc, the line editor in sale_line_pages.cc.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "db/statements/sales.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"
#include "sales/sale_desk.h"

namespace kez {

class SalePagesHandler {
 public:
  // `db` is the handle that `queries` and `desk` run on.
  SalePagesHandler(const sales::SaleDesk& desk, Queries& queries, DBTX& db, const TemplateManager& tmpl)
      : desk_(desk), queries_(queries), statements_(db), tmpl_(tmpl) {}

  // GET /sales/enquiry/{id}/documents: every document of the enquiry.
  void EnquiryDocuments(http::Request& req, http::ResponseWriter& w);
  // POST /sales/enquiry/{id}/quote (user_id): a new numbered quote; the
  // browser goes to it.
  void CreateQuote(http::Request& req, http::ResponseWriter& w);

  // GET /sales/document/{id}/panel: the document's sale box.
  void Panel(http::Request& req, http::ResponseWriter& w);
  // POST /sales/document/{id}/convert (type, user_id, again): the next
  // document of the sale; the browser goes to it, or, when several were
  // made, the box lists them.
  void Convert(http::Request& req, http::ResponseWriter& w);
  // POST /sales/document/{id}/issue: freezes the document.
  void Issue(http::Request& req, http::ResponseWriter& w);
  // POST /sales/document/{id}/header: a draft's details.
  void UpdateHeader(http::Request& req, http::ResponseWriter& w);

  // GET /sales/document/{id}/lines: the line items with the server's
  // figures, editable while the document is a draft.
  void Lines(http::Request& req, http::ResponseWriter& w);
  // GET /sales/document/{id}/lines/new and /sales/document/{id}/lines/{line}/edit:
  // the line form, empty or holding the stored line.
  void NewLineForm(http::Request& req, http::ResponseWriter& w);
  void EditLineForm(http::Request& req, http::ResponseWriter& w);
  // POST /sales/document/{id}/lines, /lines/{line} and /lines/{line}/delete:
  // the table again, with an HX-Trigger that refreshes the totals.
  void AddLine(http::Request& req, http::ResponseWriter& w);
  void EditLine(http::Request& req, http::ResponseWriter& w);
  void DeleteLine(http::Request& req, http::ResponseWriter& w);
  // GET /sales/document/{id}/totals: subtotal, GST and total.
  void Totals(http::Request& req, http::ResponseWriter& w);

 private:
  void Fragment(http::ResponseWriter& w, std::string_view name, const templates::Map& data) const;
  // Answers a refusal that has no form of its own to show it in: a notice
  // for htmx, a plain-text error otherwise.
  void Refuse(const http::Request& req, http::ResponseWriter& w, const sales::Problem& problem) const;
  // The sale box of the document, with `notice` on top (may be empty).
  void WritePanel(const http::Request& req, http::ResponseWriter& w, int32_t document_id,
                  templates::Map notice) const;
  // The whole editor (table, form, totals box), the table alone, or the
  // table with an empty form that replaces the one on the page.
  enum class LinesReply { kEditor, kTable, kTableAndBlankForm };
  // `done` (for the empty form after a save) says what was saved.
  void WriteLines(const http::Request& req, http::ResponseWriter& w, int32_t document_id, LinesReply reply,
                  const std::string& done = "") const;
  // A save of the line form: AddLine (line_id 0) or EditLine.
  void SaveLine(http::Request& req, http::ResponseWriter& w, bool editing);

  const sales::SaleDesk& desk_;
  Queries& queries_;
  SaleStatements statements_;
  const TemplateManager& tmpl_;
};

std::unique_ptr<SalePagesHandler> NewSalePagesHandler(const sales::SaleDesk& desk, Queries& queries, DBTX& db,
                                                      const TemplateManager& tmpl);

}  // namespace kez

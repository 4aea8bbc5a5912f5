// DocumentDeskHandler: the browser's work on documents beyond the pages and
// the JSON API: the new-document form (blank, or a quote for an enquiry),
// creating a document from it, a new revision of a document with its line
// items, the PDF file of a document (whether it exists, a link, a preview),
// and the pickers those forms use (users, a customer's
// addresses). Answers HTML fragments for htmx; a plain form post without
// htmx gets a redirect or a plain-text error. Immutable; shared by all
// requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "handlers/document.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"
#include "sales/sale_desk.h"

namespace kez {

class DocumentDeskHandler {
 public:
  DocumentDeskHandler(Queries& queries, const TemplateManager& tmpl, PdfOutputDir pdf_output_dir,
                      const sales::SaleDesk& sale_desk)
      : queries_(queries), tmpl_(tmpl), pdf_output_dir_(std::move(pdf_output_dir)), sale_desk_(sale_desk) {}

  // GET ?type=&enquiry_id=: the form; an enquiry fills the addresses and ties
  // the new quote to itself.
  void NewForm(http::Request& req, http::ResponseWriter& w);
  // POST: creates the document and sends the browser to its view.
  void Create(http::Request& req, http::ResponseWriter& w);
  // POST /{id}: the next revision of the document, line items copied, in
  // one transaction that numbers it within its chain.
  void Revise(http::Request& req, http::ResponseWriter& w);
  // GET /{id}[?generated=1]: the document's PDF file, if it has one.
  void PdfFile(http::Request& req, http::ResponseWriter& w);
  // GET: <option>s of the staff who can own a document.
  void UserOptions(http::Request& req, http::ResponseWriter& w);
  // GET /{customerID}: <option>s of the customer's addresses.
  void AddressOptions(http::Request& req, http::ResponseWriter& w);

 private:
  void RenderFragment(http::ResponseWriter& w, std::string_view name, const templates::Map& data) const;
  // A refusal of the create and revise forms: for htmx a notice in the
  // form's result box, otherwise a plain-text 400.
  void Refuse(const http::Request& req, http::ResponseWriter& w, const std::string& message) const;

  Queries& queries_;
  const TemplateManager& tmpl_;
  const PdfOutputDir pdf_output_dir_;
  const sales::SaleDesk& sale_desk_;
};

std::unique_ptr<DocumentDeskHandler> NewDocumentDeskHandler(Queries& queries, const TemplateManager& tmpl,
                                                            PdfOutputDir pdf_output_dir,
                                                            const sales::SaleDesk& sale_desk);

}  // namespace kez

// DocumentHandler: commercial documents (quotes, invoices, purchase orders,
// order acknowledgements, packing lists) as JSON records, and the home page's
// recent-activity fragment (templates/partials/recent_activity.html). Every
// failure is answered with a fixed text and the database's reason goes to the
// log. List, Get, Create and Update run their statement to the end even when
// the client has gone. Immutable; shared by all requests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "db/statements/pdf_files.h"
#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

// The directory generated PDFs go to. It is a setting that server/ reads at
// each call, so that a change takes effect without a restart.
using PdfOutputDir = std::function<std::string()>;

class DocumentHandler {
 public:
  // `db` is the handle that `queries` runs on.
  DocumentHandler(Queries& queries, DBTX& db, const TemplateManager& tmpl, PdfOutputDir pdf_output_dir)
      : queries_(queries), pdf_files_(db), tmpl_(tmpl), pdf_output_dir_(std::move(pdf_output_dir)) {}

  // Newest first; `type` picks one kind, `limit` (20) and `offset` (0) page.
  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  // Overwrites every column but the creation time with the body's values.
  void Update(http::Request& req, http::ResponseWriter& w);
  // Reserved: answer 501 whatever the request holds.
  void Archive(http::Request& req, http::ResponseWriter& w);
  void Unarchive(http::Request& req, http::ResponseWriter& w);
  void Search(http::Request& req, http::ResponseWriter& w);
  // The ten newest documents as an HTML table for the home page.
  void GetRecentActivity(http::Request& req, http::ResponseWriter& w);
  // Writes a quote's or purchase order's PDF into the PDF directory and
  // answers a page that sends the browser to the document's view. A file
  // name that another document's PDF already has is refused (409): one
  // document's paper never replaces another's.
  void GeneratePDF(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  PdfFiles pdf_files_;
  const TemplateManager& tmpl_;
  const PdfOutputDir pdf_output_dir_;
};

std::unique_ptr<DocumentHandler> NewDocumentHandler(Queries& queries, DBTX& db, const TemplateManager& tmpl,
                                                    PdfOutputDir pdf_output_dir);

}  // namespace kez

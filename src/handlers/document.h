// DocumentHandler: commercial documents (quotes, invoices, purchase orders,
// order acknowledgements, packing lists) as JSON records, and the home page's
// recent-activity fragment. Every failure is answered with a fixed text and
// the database's reason goes to the log. List, Get, Create and Update run their
// statement to the end even when the client has gone. Immutable; shared by
// all requests.
#pragma once

#include <memory>
#include <string>

#include "db/queries.h"
#include "http/request.h"
#include "http/response_writer.h"

namespace kez {

class DocumentHandler {
 public:
  explicit DocumentHandler(Queries& queries) : queries_(queries) {}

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
  // Writes a quote's or purchase order's PDF into PDF_OUTPUT_DIR (default
  // webroot/pdf) and answers a page that sends the browser to the
  // document's view.
  void GeneratePDF(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
};

std::unique_ptr<DocumentHandler> NewDocumentHandler(Queries& queries);

// PDF_OUTPUT_DIR, read at each call; unset or empty means webroot/pdf (the
// directory served under /pdf/).
std::string PdfOutputDir();

}  // namespace kez

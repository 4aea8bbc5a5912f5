// DocumentPrintHandler: GET /documents/{id}/print (and the same under
// /api/v1): the paper of any kind of document as a PDF made on the fly from
// its current state, shown in the browser (`inline`) under the file name
// "<number>-r<revision>.pdf". It gathers the document, its place in the sale
// (customer, contact, GST), its lines and totals as the sale desk works them
// out, the customer's or principle's addresses and the company's details,
// and hands them to papers::DrawPaper; it adds no money itself.
//
// 404 for a document that does not exist, 400 for an id that is not one,
// 500 (logged) when the database, the company details or the drawing fail.
// A character the font cannot draw is printed as a visible mark and logged
// with the document's id. Immutable; shared by all requests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/error.h"
#include "db/statements/queries.h"
#include "db/statements/sales.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "papers/paper.h"
#include "records/company.h"
#include "sales/sale_desk.h"

namespace kez {

// Where the company's details come from: the settings when they are kept,
// otherwise the defaults of a new installation.
using CompanyLoader = std::function<Result<CompanyDetails>(const Context&)>;

// `inline; filename="…"; filename*=UTF-8''…`, made safe as a download's
// disposition is (handlers/attachment_download.h).
std::string InlineDisposition(std::string_view file_name);

class DocumentPrintHandler {
 public:
  // `db` is the handle that `queries` and `desk` run on; `logo_path` is a PNG
  // drawn on the letterhead (empty or missing: none).
  DocumentPrintHandler(const sales::SaleDesk& desk, Queries& queries, DBTX& db, CompanyLoader company,
                       std::string logo_path)
      : desk_(desk),
        queries_(queries),
        statements_(db),
        company_(std::move(company)),
        logo_path_(std::move(logo_path)) {}

  void Print(http::Request& req, http::ResponseWriter& w);

  // The document's paper as PDF bytes, with its file name: what Print
  // sends and what a sent e-mail carries. NoRows when there is no such
  // document.
  struct Rendered {
    std::string pdf;
    std::string file_name;
  };
  Result<Rendered> Render(const Context& ctx, int32_t document_id) const;

 private:
  // The paper of the document; NoRows when there is no such document.
  Result<papers::Paper> Gather(const Context& ctx, int32_t document_id) const;

  const sales::SaleDesk& desk_;
  Queries& queries_;
  SaleStatements statements_;
  const CompanyLoader company_;
  const std::string logo_path_;
};

std::unique_ptr<DocumentPrintHandler> NewDocumentPrintHandler(const sales::SaleDesk& desk, Queries& queries,
                                                              DBTX& db, CompanyLoader company,
                                                              std::string logo_path);

}  // namespace kez

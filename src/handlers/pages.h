// PageHandler: the browser's HTML pages and the table fragments they reload
// in place (home, enquiries, documents, customers, products, purchase
// orders). Each operation reads what its page needs, puts it into a map of
// named values and renders one page set of the TemplateManager. Immutable;
// shared by all requests.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "db/statements/queries.h"
#include "handlers/page_data.h"
#include "handlers/shapes.h"
#include "handlers/versioned_tables.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

class PageHandler {
 public:
  PageHandler(Queries& queries, const TemplateManager& tmpl) : queries_(queries), tmpl_(tmpl) {}

  void Home(http::Request& req, http::ResponseWriter& w);

  void EnquiriesIndex(http::Request& req, http::ResponseWriter& w);
  void EnquiriesSearch(http::Request& req, http::ResponseWriter& w);
  void EnquiriesNew(http::Request& req, http::ResponseWriter& w);
  void EnquiriesShow(http::Request& req, http::ResponseWriter& w);
  void EnquiriesEdit(http::Request& req, http::ResponseWriter& w);

  void DocumentsIndex(http::Request& req, http::ResponseWriter& w);
  void DocumentsSearch(http::Request& req, http::ResponseWriter& w);
  void DocumentsShow(http::Request& req, http::ResponseWriter& w);
  void DocumentsView(http::Request& req, http::ResponseWriter& w);

  void CustomersIndex(http::Request& req, http::ResponseWriter& w);
  void CustomersSearch(http::Request& req, http::ResponseWriter& w);
  void CustomersNew(http::Request& req, http::ResponseWriter& w);
  void CustomersShow(http::Request& req, http::ResponseWriter& w);
  void CustomersEdit(http::Request& req, http::ResponseWriter& w);

  void ProductsIndex(http::Request& req, http::ResponseWriter& w);
  void ProductsSearch(http::Request& req, http::ResponseWriter& w);
  void ProductsNew(http::Request& req, http::ResponseWriter& w);
  void ProductsShow(http::Request& req, http::ResponseWriter& w);
  void ProductsEdit(http::Request& req, http::ResponseWriter& w);

  void PurchaseOrdersIndex(http::Request& req, http::ResponseWriter& w);
  void PurchaseOrdersSearch(http::Request& req, http::ResponseWriter& w);
  void PurchaseOrdersNew(http::Request& req, http::ResponseWriter& w);
  void PurchaseOrdersShow(http::Request& req, http::ResponseWriter& w);
  void PurchaseOrdersEdit(http::Request& req, http::ResponseWriter& w);

 private:
  // Renders the "base" of a page set, or a named definition of it; a
  // failure becomes a 500 reply after whatever was already written.
  void Render(http::ResponseWriter& w, std::string_view page, const templates::Map& data) const;
  void RenderPartial(http::ResponseWriter& w, std::string_view file, std::string_view name,
                     const templates::Map& data) const;
  // Reads the one record of the path id with `read` and renders `page` with
  // it under `key`; a bad id is 400 and any failed read 404 (texts).
  template <class R>
  void RenderRecord(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                    std::string_view key, std::string_view page,
                    Result<R> (Queries::*read)(const Context&, int32_t) const) const;
  // RenderRecord for an edit form: `.Version` is the version of the row the
  // form shows, which the form sends back with its save.
  template <class R, class Row>
  void RenderEdit(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                  std::string_view key, std::string_view page,
                  Result<R> (Queries::*read)(const Context&, int32_t) const,
                  const Versioned<Row>& kind) const;
  // Statuses, principles, states and countries for the enquiry form; false
  // when a read failed and the 500 reply went out.
  bool AddEnquiryFormLists(const Context& ctx, http::ResponseWriter& w, templates::Map& data);

  Queries& queries_;
  const TemplateManager& tmpl_;
};

template <class R>
void PageHandler::RenderRecord(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                               std::string_view key, std::string_view page,
                               Result<R> (Queries::*read)(const Context&, int32_t) const) const {
  templates::Map data;
  auto run = [&](const Context& ctx, int32_t id) { return (queries_.*read)(ctx, id); };
  if (ReadRecord(req, w, texts, std::string(key), data, run)) Render(w, page, data);
}

template <class R, class Row>
void PageHandler::RenderEdit(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                             std::string_view key, std::string_view page,
                             Result<R> (Queries::*read)(const Context&, int32_t) const,
                             const Versioned<Row>& kind) const {
  templates::Map data;
  auto run = [&](const Context& ctx, int32_t id) { return (queries_.*read)(ctx, id); };
  if (!ReadRecord(req, w, texts, std::string(key), data, run)) return;
  data.Set("Version", PageVersion(queries_, req.context(), kind, *ParseID(req.Var("id"))));
  Render(w, page, data);
}

std::unique_ptr<PageHandler> NewPageHandler(Queries& queries, const TemplateManager& tmpl);

// Rows per page of the customer lists.
inline constexpr int32_t kCustomerPageSize = 20;
// Rows per page of the document list; it reads one more row so that the
// page can tell whether another follows.
inline constexpr int32_t kDocumentPageSize = 20;

}  // namespace kez

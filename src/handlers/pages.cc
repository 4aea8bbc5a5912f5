/*
 * PageHandler's home, enquiry and document pages. Each handler reads the page number and offset,
 * runs its Queries calls and fills a Map of named values. It then renders the full page, or only
 * its table block when the request is partial. Enquiry lists ask for one row past the page, and
 * SetPagedRows trims that row into HasMore. Render and RenderPartial both stream template output
 * into w and turn a template error into a 500.
 */
#include "handlers/pages.h"

#include <string>
#include <utility>

#include "core/integers.h"
#include "core/log.h"
#include "handlers/page_data.h"
#include "handlers/reply.h"
#include "handlers/shapes.h"
#include "http/form.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::RecordValue;

namespace {

// One row past an enquiry page, so that SetPagedRows can tell whether another page follows.
constexpr int32_t kEnquiryLookAhead = kEnquiryPageSize + 1;
// kDocumentPageSize + 1, so 21 rows with the page size of 20.
constexpr int32_t kDocumentRows = kDocumentPageSize + 1;
// ReadRecord uses the first text for a 400 on a bad id and the second for a 404 on a failed read.
constexpr RecordTexts kEnquiryTexts{"Invalid enquiry ID", "Enquiry not found"};

}  // namespace

// The handler holds references, so queries and tmpl must outlive the returned object.
std::unique_ptr<PageHandler> NewPageHandler(Queries& queries, const TemplateManager& tmpl) {
  return std::make_unique<PageHandler>(queries, tmpl);
}

void PageHandler::Render(http::ResponseWriter& w, std::string_view page, const Map& data) const {
  Error err = tmpl_.Render([&w](std::string_view s) { w.Write(s); }, page, templates::Value::Borrowed(data));
  if (!err.ok()) WriteError(w, 500, err.message());
}

void PageHandler::RenderPartial(http::ResponseWriter& w, std::string_view file, std::string_view name,
                                const Map& data) const {
  Error err = tmpl_.RenderPartial([&w](std::string_view s) { w.Write(s); }, file, name,
                                  templates::Value::Borrowed(data));
  if (!err.ok()) WriteError(w, 500, err.message());
}

// The request is not read; the page gets only its Title.
void PageHandler::Home(http::Request&, http::ResponseWriter& w) {
  Map data;
  data.Set("Title", "Dashboard");
  Render(w, "index.html", data);
}

void PageHandler::EnquiriesIndex(http::Request& req, http::ResponseWriter& w) {
  int32_t page = ReadPageNumber(req);
  int32_t offset = PageOffset(page, kEnquiryPageSize);
  const Context& ctx = req.context();
  Map data;
  // A failed list still shows the page, with an empty table.
  SetPagedRows(data, "Enquiries", std::vector<ListEnquiriesRow>{}, page, kEnquiryPageSize);
  // Only the exact text "true" selects the archived list; any other value reads the current
  // enquiries.
  if (http::QueryValue(req, "archived") == "true") {
    auto [rows, err] = queries_.ListArchivedEnquiries(ctx, {kEnquiryLookAhead, offset});
    // On a failed read the empty rows set above stay in place, with Page 1-based as read.
    if (err.ok()) SetPagedRows(data, "Enquiries", std::move(rows), page, kEnquiryPageSize);
  } else {
    auto [rows, err] = queries_.ListEnquiries(ctx, {kEnquiryLookAhead, offset});
    if (err.ok()) SetPagedRows(data, "Enquiries", std::move(rows), page, kEnquiryPageSize);
  }
  // Unlike a failed list, a failed status read ends the request with a 500.
  auto [statuses, err] = queries_.GetAllStatuses(ctx);
  if (!err.ok()) return WriteError(w, 500, err.message());
  data.Set("Statuses", RecordsValue(std::move(statuses)));
  // A partial request gets only the enquiry-table block of the table file, not the whole page.
  if (IsPartialRequest(req)) return RenderPartial(w, "enquiries/table.html", "enquiry-table", data);
  Render(w, "enquiries/index.html", data);
}

// An empty search falls back to the plain list. Here, unlike EnquiriesIndex, a failed read of
// either list is a 500, not an empty table.
void PageHandler::EnquiriesSearch(http::Request& req, http::ResponseWriter& w) {
  std::string search = http::QueryValue(req, "search");
  int32_t page = ReadPageNumber(req);
  int32_t offset = PageOffset(page, kEnquiryPageSize);
  const Context& ctx = req.context();
  Map data;
  if (!search.empty()) {
    // The term is passed three times, once for each of the statement's search fields, followed by
    // limit and offset.
    auto [rows, err] = queries_.SearchEnquiries(ctx, {search, search, search, kEnquiryLookAhead, offset});
    if (!err.ok()) return WriteError(w, 500, err.message());
    SetPagedRows(data, "Enquiries", std::move(rows), page, kEnquiryPageSize);
  } else {
    auto [rows, err] = queries_.ListEnquiries(ctx, {kEnquiryLookAhead, offset});
    if (!err.ok()) return WriteError(w, 500, err.message());
    SetPagedRows(data, "Enquiries", std::move(rows), page, kEnquiryPageSize);
  }
  // Set before rendering because this route answers only with the fragment.
  w.header().Set("Content-Type", "text/html");
  RenderPartial(w, "enquiries/table.html", "enquiry-table", data);
}

// No value is set until all four reads succeed, so on false the map is left unchanged.
bool PageHandler::AddEnquiryFormLists(const Context& ctx, http::ResponseWriter& w, Map& data) {
  auto [statuses, statuses_err] = queries_.GetAllStatuses(ctx);
  if (!statuses_err.ok()) return WriteError(w, 500, statuses_err.message()), false;
  auto [principles, principles_err] = queries_.GetAllPrinciples(ctx);
  if (!principles_err.ok()) return WriteError(w, 500, principles_err.message()), false;
  auto [states, states_err] = queries_.GetAllStates(ctx);
  if (!states_err.ok()) return WriteError(w, 500, states_err.message()), false;
  auto [countries, countries_err] = queries_.GetAllCountries(ctx);
  if (!countries_err.ok()) return WriteError(w, 500, countries_err.message()), false;
  data.Set("Statuses", RecordsValue(std::move(statuses)));
  data.Set("Principles", RecordsValue(std::move(principles)));
  data.Set("States", RecordsValue(std::move(states)));
  data.Set("Countries", RecordsValue(std::move(countries)));
  return true;
}

void PageHandler::EnquiriesNew(http::Request& req, http::ResponseWriter& w) {
  const Context& ctx = req.context();
  Map data;
  if (!AddEnquiryFormLists(ctx, w, data)) return;
  // A default Enquiry lets the shared form render with blank fields.
  data.Set("Enquiry", RecordValue(Enquiry{}));
  Render(w, "enquiries/form.html", data);
}

void PageHandler::EnquiriesShow(http::Request& req, http::ResponseWriter& w) {
  RenderRecord(req, w, kEnquiryTexts, "Enquiry", "enquiries/show.html", &Queries::GetEnquiry);
}

void PageHandler::EnquiriesEdit(http::Request& req, http::ResponseWriter& w) {
  Map data;
  auto read = [&](const Context& ctx, int32_t id) { return queries_.GetEnquiry(ctx, id); };
  // ReadRecord has already sent the 400 or 404 when it returns false.
  if (!ReadRecord(req, w, kEnquiryTexts, "Enquiry", data, read)) return;
  const Context& ctx = req.context();
  // ParseID cannot fail here, because ReadRecord already turned a bad id away; the version is sent
  // back with the save.
  data.Set("Version", PageVersion(queries_, ctx, kEnquiryRow, *ParseID(req.Var("id"))));
  // The form renders only when all four picker lists were read.
  if (AddEnquiryFormLists(ctx, w, data)) Render(w, "enquiries/form.html", data);
}

// An empty type lists every document; any other value is passed to ListDocumentsByType as a
// DocumentsType.
void PageHandler::DocumentsIndex(http::Request& req, http::ResponseWriter& w) {
  int32_t page = ReadPageNumber(req);
  int32_t offset = PageOffset(page, kDocumentPageSize);
  std::string type = http::QueryValue(req, "type");
  const Context& ctx = req.context();
  // The page keeps the extra row: its presence says that another page follows.
  auto [documents, err] =
      type.empty() ? queries_.ListDocuments(ctx, {kDocumentRows, offset})
                   : queries_.ListDocumentsByType(ctx, {DocumentsType{type}, kDocumentRows, offset});
  if (!err.ok()) return WriteError(w, 500, err.message());
  auto [users, users_err] = queries_.GetAllUsers(ctx);
  if (!users_err.ok()) return WriteError(w, 500, users_err.message());
  Map data;
  data.Set("Documents", RecordsValue(std::move(documents)));
  data.Set("Users", RecordsValue(std::move(users)));
  // Only Page is set here, not PrevPage, NextPage or HasMore as SetPagedRows would set them.
  data.Set("Page", page);
  // The type filter is echoed back so the page can keep it in its links.
  data.Set("DocType", std::move(type));
  if (IsPartialRequest(req)) return RenderPartial(w, "documents/table.html", "document-table", data);
  Render(w, "documents/index.html", data);
}

// Reads the first kDocumentPageSize documents at offset 0; no query parameter is read.
void PageHandler::DocumentsSearch(http::Request& req, http::ResponseWriter& w) {
  const Context& ctx = req.context();
  auto [documents, err] = queries_.ListDocuments(ctx, {kDocumentPageSize, 0});
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("Documents", RecordsValue(std::move(documents)));
  w.header().Set("Content-Type", "text/html");
  RenderPartial(w, "documents/table.html", "document-table", data);
}

void PageHandler::DocumentsShow(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid document ID");
  const Context& ctx = req.context();
  auto [document, err] = queries_.GetDocumentWithUser(ctx, *id);
  // The read error is logged with the id before the reply, which says only that the document is
  // not found.
  if (!err.ok()) {
    Log(LogLevel::kError, "Error fetching document " + std::to_string(*id) + ": " + err.message());
    return WriteError(w, 404, "Document not found");
  }
  Map data;
  data.Set("Document", RecordValue(std::move(document)));
  Render(w, "documents/show.html", data);
}

void PageHandler::DocumentsView(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid document ID");
  const Context& ctx = req.context();
  auto [document, err] = queries_.GetDocumentWithUser(ctx, *id);
  if (!err.ok()) return WriteError(w, 404, "Document not found");
  auto [items, items_err] = queries_.ListLineItemsByDocument(ctx, *id);
  // A failed line-item read is logged, and the page still renders with an empty item list.
  if (!items_err.ok()) {
    Log(LogLevel::kError,
        "Error loading line items for document " + std::to_string(*id) + ": " + items_err.message());
    items.clear();
  }
  Map data;
  // Read before the document is moved into the map below, since after the move its fields cannot
  // be relied on.
  data.Set("DocType", document.type.value);
  // A quote shows its reference as EnquiryTitle only when that reference is non-empty; an invoice
  // gets the payment button; other types get neither.
  if (document.type == DocumentsType::kQuote && !document.kez_reference.empty()) {
    data.Set("EnquiryTitle", document.kez_reference);
  } else if (document.type == DocumentsType::kInvoice) {
    data.Set("ShowPaymentButton", true);
  }
  data.Set("LineItems", RecordsValue(std::move(items)));
  data.Set("Document", RecordValue(std::move(document)));
  Render(w, "documents/view.html", data);
}

}  // namespace kez

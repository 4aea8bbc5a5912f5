#include "handlers/list_tools.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/record.h"
#include "handlers/csv.h"
#include "handlers/list_views.h"
#include "handlers/reply.h"
#include "http/form.h"

namespace kez {
namespace {

// The enquiry pages' test for the archived view: exactly "true".
bool ArchivedView(const http::Request& req) { return http::QueryValue(req, "archived") == "true"; }

// The largest file an export makes; beyond it the list is to be narrowed.
constexpr size_t kMaxExportBytes = 32 * 1024 * 1024;
// The file goes to the writer in pieces of its flush size, so each wait on
// the client is for one piece and a slow but steady reader gets it all.
constexpr size_t kSendPiece = 64 * 1024;

// A count of a search, which stops past kCountBound rows: beyond it the
// reply says so ({"total":10000,"more":true}) and the pager "more than 10,000".
void WriteSearchCount(http::ResponseWriter& w, const Result<int32_t>& count) {
  if (!count.error.ok() || count.value <= kCountBound) return WriteCount(w, count);
  WriteJSONText(w, 200, "{\"total\":" + std::to_string(kCountBound) + ",\"more\":true}");
}

}  // namespace

void WriteCount(http::ResponseWriter& w, const Result<int32_t>& count) {
  if (!count.error.ok()) return WriteError(w, 500, count.error.message());
  WriteJSONText(w, 200, "{\"total\":" + std::to_string(count.value) + "}");
}

// The file is read whole into memory and the cursor closed before anything
// is sent: a client that reads slowly, or not at all, then holds its worker
// but never a database connection, and the database never waits on it.
void SendCSV(http::ResponseWriter& w, const std::string& file_name, kez::Export ex) {
  if (!ex.error.ok()) return WriteError(w, 500, ex.error.message());
  std::string text(csv::kByteOrderMark);
  for (size_t i = 0; i < ex.columns.size(); ++i) {
    if (i > 0) text.push_back(',');
    csv::AppendField(&text, ex.columns[i].header);
  }
  csv::EndRecord(&text);
  std::vector<NullableString> cells(ex.columns.size());
  std::vector<FieldRef> dest;
  dest.reserve(cells.size());
  for (NullableString& cell : cells) dest.push_back(Ref(cell));
  while (ex.rows->Next()) {
    if (Error scan = ex.rows->Scan(dest); !scan.ok()) {
      ex.rows->Close();
      return WriteError(w, 500, scan.message());
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text.push_back(',');
      csv::AppendField(&text, cells[i].Valid ? std::string_view(cells[i].String) : std::string_view(),
                       ex.columns[i].numeric ? csv::Kind::kNumber : csv::Kind::kText);
    }
    csv::EndRecord(&text);
    if (text.size() > kMaxExportBytes) {
      ex.rows->Close();
      return WriteError(w, 500,
                        "The export would be larger than " + std::to_string(kMaxExportBytes >> 20) +
                            " MiB; narrow the list with a search or a type and export that");
    }
  }
  Error close = ex.rows->Close();
  if (Error err = ex.rows->Err(); !err.ok()) return WriteError(w, 500, err.message());
  if (!close.ok()) return WriteError(w, 500, close.message());
  w.header().Set("Content-Type", "text/csv; charset=utf-8");
  w.header().Set("Content-Disposition", "attachment; filename=\"" + file_name + "\"");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.header().Set("Cache-Control", "no-store");
  std::string_view rest = text;
  while (!rest.empty()) {
    if (!w.Write(rest.substr(0, kSendPiece))) {
      Log("export " + file_name + ": the client stopped reading; the file was cut short with " +
          std::to_string(rest.size()) + " of its " + std::to_string(text.size()) + " bytes unsent");
      return;
    }
    rest.remove_prefix(std::min(rest.size(), kSendPiece));
  }
}

void ListToolsHandler::Count(http::Request& req, http::ResponseWriter& w) {
  std::string_view list = req.Var("list");
  const Context& ctx = req.context();
  if (list == "enquiries") {
    if (AsksForEnquiryView(req)) {
      EnquiryView view = ReadEnquiryView(req);
      auto count = views_.CountEnquiries(ctx, view);
      return CountIsBounded(view) ? WriteSearchCount(w, count) : WriteCount(w, count);
    }
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return WriteSearchCount(w, counts_.CountSearchEnquiries(ctx, search));
    return WriteCount(w, counts_.CountEnquiries(ctx, ArchivedView(req)));
  }
  if (list == "customers") {
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return WriteSearchCount(w, counts_.CountSearchCustomers(ctx, search));
    return WriteCount(w, counts_.CountCustomers(ctx));
  }
  if (list == "documents") {
    if (AsksForDocumentView(req)) {
      DocumentView view = ReadDocumentView(req);
      auto count = views_.CountDocuments(ctx, view);
      return CountIsBounded(view) ? WriteSearchCount(w, count) : WriteCount(w, count);
    }
    std::string type = http::QueryValue(req, "type");
    if (!type.empty()) return WriteCount(w, counts_.CountDocumentsByType(ctx, type));
    return WriteCount(w, counts_.CountDocuments(ctx));
  }
  if (list == "products") {
    std::string q = http::QueryValue(req, "q");
    if (!q.empty()) return WriteCount(w, counts_.CountSearchProducts(ctx, q));
    return WriteCount(w, counts_.CountProducts(ctx));
  }
  if (list == "purchase-orders") {
    std::string q = http::QueryValue(req, "q");
    if (!q.empty()) return WriteCount(w, counts_.CountSearchPurchaseOrders(ctx, q));
    return WriteCount(w, counts_.CountPurchaseOrders(ctx));
  }
  WriteError(w, 404, "No such list");
}

void ListToolsHandler::Export(http::Request& req, http::ResponseWriter& w) {
  ExportFile(req, w, req.Var("file"));
}

void ListToolsHandler::ExportFile(http::Request& req, http::ResponseWriter& w, std::string_view file) {
  const Context& ctx = req.context();
  if (file == "enquiries.csv") {
    if (AsksForEnquiryView(req)) {
      return SendCSV(w, "enquiries-view.csv", exports_.EnquiryViewRows(ctx, ReadEnquiryView(req)));
    }
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return SendCSV(w, "enquiries-search.csv", exports_.SearchEnquiries(ctx, search));
    bool archived = ArchivedView(req);
    return SendCSV(w, archived ? "enquiries-archived.csv" : "enquiries.csv",
                   exports_.Enquiries(ctx, archived));
  }
  if (file == "customers.csv") {
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return SendCSV(w, "customers-search.csv", exports_.SearchCustomers(ctx, search));
    return SendCSV(w, "customers.csv", exports_.Customers(ctx));
  }
  if (file == "documents.csv") {
    if (AsksForDocumentView(req)) {
      return SendCSV(w, "documents-view.csv", exports_.DocumentViewRows(ctx, ReadDocumentView(req)));
    }
    std::string type = http::QueryValue(req, "type");
    if (!type.empty()) {
      // The type names only letters; anything else finds no rows anyway.
      std::string name = "documents-";
      for (char c : type) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
      return SendCSV(w, name + ".csv", exports_.DocumentsByType(ctx, type));
    }
    return SendCSV(w, "documents.csv", exports_.Documents(ctx));
  }
  WriteError(w, 404, "No such export");
}

}  // namespace kez

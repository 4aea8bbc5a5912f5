#include "handlers/list_tools.h"

#include <cctype>
#include <string>
#include <vector>

#include "core/record.h"
#include "handlers/csv.h"
#include "handlers/reply.h"
#include "http/form.h"

namespace kez {
namespace {

// The enquiry pages' test for the archived view: exactly "true".
bool ArchivedView(const http::Request& req) { return http::QueryValue(req, "archived") == "true"; }

// Rows go to the writer one by one; it sends them in chunks as its buffer
// fills, so the file never has to fit in memory.
void StreamCSV(http::ResponseWriter& w, const std::string& file_name, kez::Export ex) {
  if (!ex.error.ok()) return WriteError(w, 500, ex.error.message());
  w.header().Set("Content-Type", "text/csv; charset=utf-8");
  w.header().Set("Content-Disposition", "attachment; filename=\"" + file_name + "\"");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.header().Set("Cache-Control", "no-store");
  std::string line(csv::kByteOrderMark);
  for (size_t i = 0; i < ex.columns.size(); ++i) {
    if (i > 0) line.push_back(',');
    csv::AppendField(&line, ex.columns[i].header);
  }
  csv::EndRecord(&line);
  std::vector<NullableString> cells(ex.columns.size());
  std::vector<FieldRef> dest;
  dest.reserve(cells.size());
  for (NullableString& cell : cells) dest.push_back(Ref(cell));
  bool written = w.Write(line);
  while (written && ex.rows->Next()) {
    if (Error scan = ex.rows->Scan(dest); !scan.ok()) {
      ex.rows->Close();
      return w.Abandon();
    }
    line.clear();
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line.push_back(',');
      csv::AppendField(&line, cells[i].Valid ? std::string_view(cells[i].String) : std::string_view(),
                       ex.columns[i].numeric ? csv::Kind::kNumber : csv::Kind::kText);
    }
    csv::EndRecord(&line);
    written = w.Write(line);
  }
  Error close = ex.rows->Close();
  if (!written) return;  // the client went away
  if (!close.ok() || !ex.rows->Err().ok()) w.Abandon();
}

void WriteCount(http::ResponseWriter& w, const Result<int32_t>& count) {
  if (!count.error.ok()) return WriteError(w, 500, count.error.message());
  WriteJSONText(w, 200, "{\"total\":" + std::to_string(count.value) + "}");
}

}  // namespace

void ListToolsHandler::Count(http::Request& req, http::ResponseWriter& w) {
  std::string_view list = req.Var("list");
  const Context& ctx = req.context();
  if (list == "enquiries") {
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return WriteCount(w, counts_.CountSearchEnquiries(ctx, search));
    return WriteCount(w, counts_.CountEnquiries(ctx, ArchivedView(req)));
  }
  if (list == "customers") {
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return WriteCount(w, counts_.CountSearchCustomers(ctx, search));
    return WriteCount(w, counts_.CountCustomers(ctx));
  }
  if (list == "documents") {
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
  std::string_view file = req.Var("file");
  const Context& ctx = req.context();
  if (file == "enquiries.csv") {
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return StreamCSV(w, "enquiries-search.csv", exports_.SearchEnquiries(ctx, search));
    bool archived = ArchivedView(req);
    return StreamCSV(w, archived ? "enquiries-archived.csv" : "enquiries.csv",
                     exports_.Enquiries(ctx, archived));
  }
  if (file == "customers.csv") {
    std::string search = http::QueryValue(req, "search");
    if (!search.empty()) return StreamCSV(w, "customers-search.csv", exports_.SearchCustomers(ctx, search));
    return StreamCSV(w, "customers.csv", exports_.Customers(ctx));
  }
  if (file == "documents.csv") {
    std::string type = http::QueryValue(req, "type");
    if (!type.empty()) {
      // The type names only letters; anything else finds no rows anyway.
      std::string name = "documents-";
      for (char c : type) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
      return StreamCSV(w, name + ".csv", exports_.DocumentsByType(ctx, type));
    }
    return StreamCSV(w, "documents.csv", exports_.Documents(ctx));
  }
  WriteError(w, 404, "No such export");
}

}  // namespace kez

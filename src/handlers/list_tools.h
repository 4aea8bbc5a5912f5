// ListToolsHandler: what the list pages need beside their rows: the number
// of rows a list has in all (for "page 3 of 134" and a last-page link) and
// the download of a list as a CSV file for spreadsheets. Both read the same
// query parameters as the list pages (archived, search, type, q, and the
// filters and sort of a view: handlers/list_views.h), so the count and the
// file always describe the list on screen. Immutable; shared
// by all requests. Failures are plain-text replies as everywhere else.
#pragma once

#include <string>

#include "db/statements/list_counts.h"
#include "db/statements/list_exports.h"
#include "db/statements/list_views.h"
#include "http/request.h"
#include "http/response_writer.h"

namespace kez {

// Sends an export's rows as a CSV file named `file_name` (read whole first).
void SendCSV(http::ResponseWriter& w, const std::string& file_name, kez::Export ex);

// Answers a list's count as {"total":N}, or 500 with the statement's message.
void WriteCount(http::ResponseWriter& w, const Result<int32_t>& count);

class ListToolsHandler {
 public:
  ListToolsHandler(const ListCounts& counts, const ListExports& exports, const ListViews& views)
      : counts_(counts), exports_(exports), views_(views) {}

  // GET /counts/{list}: {"total":N} for enquiries (archived=true, search),
  // customers (search), documents (type), products and purchase-orders (q).
  void Count(http::Request& req, http::ResponseWriter& w);

  // GET /export/{file}: enquiries.csv (archived=true, search), customers.csv
  // (search) or documents.csv (type). The file is made whole (up to a cap)
  // and the database let go before it is sent; a client that stops reading
  // is given up with a log line.
  void Export(http::Request& req, http::ResponseWriter& w);
  // The same for a route of its own that names one file.
  void ExportFile(http::Request& req, http::ResponseWriter& w, std::string_view file);

 private:
  const ListCounts& counts_;
  const ListExports& exports_;
  const ListViews& views_;
};

}  // namespace kez

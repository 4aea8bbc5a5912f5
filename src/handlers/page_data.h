// Building blocks of the page data: the page number of a paged list, its
// row offset, and the look-ahead that tells a page whether another follows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/integers.h"
#include "handlers/enquiry.h"
#include "handlers/reply.h"
#include "handlers/shapes.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/record_value.h"
#include "templates/value.h"

namespace kez {

// `page`: 1 when absent, empty, unparsable or below 1 (the enquiry API's rule).
inline int32_t ReadPageNumber(const http::Request& req) { return ReadEnquiryPage(req); }

// Rows before `page`, held at the end of the 32-bit range rather than wrapped.
int32_t PageOffset(int32_t page, int32_t page_size);

// Puts the first page_size rows under `key` with "Page", "PrevPage",
// "NextPage" and "HasMore"; the statement was asked for page_size + 1 rows.
template <class Row>
void SetPagedRows(templates::Map& data, const std::string& key, std::vector<Row> rows, int32_t page,
                  int32_t page_size) {
  bool has_more = rows.size() > static_cast<size_t>(page_size);
  if (has_more) rows.resize(page_size);
  data.Set(key, templates::RecordsValue(std::move(rows)));
  data.Set("Page", page);
  data.Set("PrevPage", page - 1);
  data.Set("NextPage", int64_t{page} + 1);
  data.Set("HasMore", has_more);
}

// One record by the path id into the page data under `key`; any failure of
// the read is "not found". False when the error reply went out.
template <class Read>
bool ReadRecord(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                const std::string& key, templates::Map& data, Read read) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id), false;
  const Context& ctx = req.context();
  auto [record, err] = read(ctx, *id);
  if (!err.ok()) return WriteError(w, 404, texts.not_found), false;
  data.Set(key, templates::RecordValue(std::move(record)));
  return true;
}

}  // namespace kez

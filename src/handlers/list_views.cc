/*
 * Turns list-view query parameters into EnquiryView and DocumentView filters and serves the
 * enquiry and document tables and the enquiry filter bar as HTML fragments. Each parameter goes
 * through a small reader that drops an unreadable value to "" or 0. Rows reads the page number and
 * asks views_ for one row more than a page at that page's offset. SetPagedRows then trims that
 * extra row and records whether another page follows, before the block is rendered. EnquiryFilters
 * reads three lists in turn and stops at the first failure.
 */
#include "handlers/list_views.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/integers.h"
#include "handlers/enquiry.h"
#include "handlers/page_data.h"
#include "handlers/pages.h"
#include "handlers/reply.h"
#include "http/form.h"

namespace kez {
namespace {

using templates::Map;
using templates::RecordsValue;

// "YYYY-MM-DD" with digits where digits belong; anything else is no date.
std::string ReadDate(const http::Request& req, std::string_view key) {
  std::string v = http::QueryValue(req, key);
  // Only the shape is checked, so "9999-99-99" passes; a value of any other length, or with its
  // dashes elsewhere, gives "".
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return "";
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (v[i] < '0' || v[i] > '9') return "";
  }
  return v;
}

int32_t ReadId(const http::Request& req, std::string_view key) {
  // Saturating parse: "-3", "0" and "abc" all end as 0, the same as an absent parameter.
  std::optional<int32_t> id = ParseInt32Saturating(http::QueryValue(req, key));
  return id && *id > 0 ? *id : 0;
}

// True at the first key with a non-empty value, so a present but empty parameter such as "sort="
// does not count.
bool AnyOf(const http::Request& req, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (!http::QueryValue(req, key).empty()) return true;
  }
  return false;
}

}  // namespace

// "archived" and "dir" match exact text only: "True" is not archived, and any dir but "desc" sorts
// ascending; sort is passed on unchecked.
EnquiryView ReadEnquiryView(const http::Request& req) {
  EnquiryView v;
  v.archived = http::QueryValue(req, "archived") == "true";
  v.search = http::QueryValue(req, "search");
  v.customer = http::QueryValue(req, "customer");
  v.status_id = ReadId(req, "status");
  v.principle_id = ReadId(req, "principle");
  v.user_id = ReadId(req, "user");
  v.from = ReadDate(req, "from");
  v.to = ReadDate(req, "to");
  v.sort = http::QueryValue(req, "sort");
  v.descending = http::QueryValue(req, "dir") == "desc";
  return v;
}

DocumentView ReadDocumentView(const http::Request& req) {
  DocumentView v;
  v.type = http::QueryValue(req, "type");
  v.search = http::QueryValue(req, "search");
  v.customer = http::QueryValue(req, "customer");
  v.from = ReadDate(req, "from");
  v.to = ReadDate(req, "to");
  v.sort = http::QueryValue(req, "sort");
  v.descending = http::QueryValue(req, "dir") == "desc";
  return v;
}

bool AsksForEnquiryView(const http::Request& req) {
  // "archived" and "search" are not in this list, so a request carrying only those answers false.
  return AnyOf(req, {"customer", "status", "principle", "user", "from", "to", "sort", "dir"});
}

bool AsksForDocumentView(const http::Request& req) {
  return AnyOf(req, {"search", "customer", "from", "to", "sort", "dir"});
}

// Only the list names "enquiries" and "documents" are served; any other name is a 404.
void ListViewsHandler::Rows(http::Request& req, http::ResponseWriter& w) {
  std::string_view list = req.Var("list");
  const Context& ctx = req.context();
  int32_t page = ReadPageNumber(req);
  Map data;
  if (list == "enquiries") {
    // One row past the page lets SetPagedRows set HasMore without a separate count.
    auto [rows, err] =
        views_.Enquiries(ctx, ReadEnquiryView(req), kEnquiryPageSize + 1, PageOffset(page, kEnquiryPageSize));
    if (!err.ok()) return WriteError(w, 500, err.message());
    SetPagedRows(data, "Enquiries", std::move(rows), page, kEnquiryPageSize);
    // Set before rendering, because the template writes straight into w as it goes.
    w.header().Set("Content-Type", "text/html");
    // data is borrowed, not copied; it lives in this frame until RenderPartial returns.
    Error render = tmpl_.RenderPartial([&w](std::string_view s) { w.Write(s); }, "enquiries/table.html",
                                       "enquiry-table", templates::Value::Borrowed(data));
    if (!render.ok()) WriteError(w, 500, render.message());
    return;
  }
  if (list == "documents") {
    auto [rows, err] = views_.Documents(ctx, ReadDocumentView(req), kDocumentPageSize + 1,
                                        PageOffset(page, kDocumentPageSize));
    if (!err.ok()) return WriteError(w, 500, err.message());
    SetPagedRows(data, "Documents", std::move(rows), page, kDocumentPageSize);
    return WriteFragment(w, tmpl_, "document-list", templates::Value::Borrowed(data));
  }
  WriteError(w, 404, "No such list");
}

// Statuses, principles and users are read in that order; a failed read ends with a 500, and the
// later reads are not run.
void ListViewsHandler::EnquiryFilters(http::Request& req, http::ResponseWriter& w) {
  const Context& ctx = req.context();
  auto [statuses, statuses_err] = queries_.GetAllStatuses(ctx);
  if (!statuses_err.ok()) return WriteError(w, 500, statuses_err.message());
  auto [principles, principles_err] = queries_.GetAllPrinciples(ctx);
  if (!principles_err.ok()) return WriteError(w, 500, principles_err.message());
  auto [users, users_err] = queries_.GetAllUsers(ctx);
  if (!users_err.ok()) return WriteError(w, 500, users_err.message());
  // Contacts are people at customers: only staff are assigned enquiries.
  std::erase_if(users, [](const GetAllUsersRow& u) { return u.type == std::string_view("contact"); });
  Map data;
  data.Set("Statuses", RecordsValue(std::move(statuses)));
  data.Set("Principles", RecordsValue(std::move(principles)));
  data.Set("Staff", RecordsValue(std::move(users)));
  WriteFragment(w, tmpl_, "enquiry-filters", templates::Value::Borrowed(data));
}

}  // namespace kez

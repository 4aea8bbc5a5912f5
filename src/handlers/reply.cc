/*
 * Writes every kind of handler reply and reads the request facts that handlers share. Each writer
 * sets its headers, calls WriteHeader and then hands the whole body to WriteWhole in one call.
 * Error replies go through WriteError, which alone turns the busy-pool error into a 503. Database
 * write failures are sorted by WriteWriteError into client faults and server faults, using
 * ColumnOf to pull the field name out of the database's message.
 */
#include "handlers/reply.h"

#include "core/error.h"
#include "core/integers.h"
#include "http/form.h"

namespace kez {

void WriteError(http::ResponseWriter& w, int status, std::string_view message) {
  // The test compares the address of the text, not its characters, so a copy of the busy message,
  // such as one joined with other words, stays a 500.
  if (status == 500 && message.data() == Busy().message().data()) {
    status = 503;
    w.header().Set("Retry-After", "5");
  }
  w.header().Set("Content-Type", "text/plain; charset=utf-8");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(status);
  std::string body;
  // One extra byte for the closing line feed keeps the body to a single allocation.
  body.reserve(message.size() + 1);
  body.append(message);
  body += '\n';
  w.WriteWhole(std::move(body));
}

namespace {

// The column a database message names: "… for column 'name' at row 1", or
// "… for column `db`.`table`.`name` at row 1".
std::string ColumnOf(const std::string& message) {
  static constexpr std::string_view kMarker = "column ";
  size_t at = message.find(kMarker);
  // Without the marker the message names no column, and the reply falls back on the bare problem.
  if (at == std::string::npos) return "";
  at += kMarker.size();
  size_t end = message.find(" at row", at);
  // When " at row" is missing, the name runs to the end of the message. For "for column
  // `db`.`t`.`name` at row 1" this gives "`db`.`t`.`name`", the dot step leaves "`name`" and the
  // quote step returns "name".
  std::string_view name = std::string_view(message).substr(at, end == std::string::npos ? end : end - at);
  if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  // Only a name wrapped in a matching pair of single quotes or backticks counts; anything else
  // gives the empty text.
  if (name.size() >= 2 && (name.front() == '\'' || name.front() == '`') && name.back() == name.front()) {
    return std::string(name.substr(1, name.size() - 2));
  }
  return "";
}

}  // namespace

void WriteWriteError(http::ResponseWriter& w, const Error& err) {
  // Data too long, incorrect string (bad UTF-8), out of range, incorrect
  // date-time or other value for the column.
  const char* problem = nullptr;
  switch (err.code()) {
    case 1406: problem = "the text is longer than the field holds"; break;
    case 1366:  // an incorrect string (not UTF-8), decimal or integer value
      // The same code covers both text and numbers, so the message's wording picks which sentence
      // the client sees.
      problem = err.message().find("string value") != std::string::npos ? "the text is not valid UTF-8"
                                                                        : "the value is not a valid number";
      break;
    case 1264: problem = "the number is out of the field's range"; break;
    case 1292: problem = "the value is not a valid date, time or number"; break;
    // Any other code is the server's fault and passes the database's message on unchanged.
    default: return WriteError(w, 500, err.message());
  }
  std::string column = ColumnOf(err.message());
  // With the column found, a too-long title answers "title: the text is longer than the field
  // holds"; with none found, the reply is just the sentence.
  if (column.empty()) return WriteError(w, 400, problem);
  WriteError(w, 400, column + ": " + problem);
}

void WriteJSONText(http::ResponseWriter& w, int status, std::string_view json) {
  std::string body;
  // The extra byte is for the line feed that WriteJSONBody appends.
  body.reserve(json.size() + 1);
  body.append(json);
  WriteJSONBody(w, status, std::move(body));
}

void WriteJSONBody(http::ResponseWriter& w, int status, std::string json) {
  w.header().Set("Content-Type", "application/json");
  w.WriteHeader(status);
  json += '\n';
  w.WriteWhole(std::move(json));
}

void WriteCreatedID(http::ResponseWriter& w, int64_t id) {
  WriteJSONText(w, 201, json::Object().SetInt("id", id).ToJson());
}

void WriteNoContent(http::ResponseWriter& w) { w.WriteHeader(204); }

void WriteHTML(http::ResponseWriter& w, std::string&& html) {
  w.header().Set("Content-Type", "text/html");
  w.WriteHeader(200);
  w.WriteWhole(std::move(html));
}

void WriteHTML(http::ResponseWriter& w, std::string_view html) { WriteHTML(w, std::string(html)); }

void WriteFragment(http::ResponseWriter& w, const TemplateManager& tmpl, std::string_view name,
                   const templates::Value& data, std::string_view content_type, int status) {
  std::string html;
  Error err = tmpl.RenderFragment(templates::StringSink(&html), name, data);
  // The fragment is rendered into a local string before any header is set, so a failed render can
  // still send a 500 with its own headers.
  if (!err.ok()) return WriteError(w, 500, err.message());
  w.header().Set("Content-Type", content_type);
  w.WriteHeader(status);
  w.WriteWhole(std::move(html));
}

void WriteAssembledList(http::ResponseWriter& w, const std::vector<json::Object>& items) {
  if (items.empty()) return WriteJSONText(w, 200, "null");
  std::string json = "[";
  for (const json::Object& item : items) {
    // A length above one means an item already follows the opening bracket, so a comma goes before
    // every item but the first.
    if (json.size() > 1) json += ',';
    json += item.ToJson();
  }
  json += ']';
  WriteJSONBody(w, 200, std::move(json));
}

bool IsPartialRequest(const http::Request& req) { return req.headers.Get("HX-Request") == "true"; }

bool IsScriptRequest(const http::Request& req) {
  return req.headers.Get("X-Requested-With") == "XMLHttpRequest";
}

bool IsJSONBody(const http::Request& req) { return req.headers.Get("Content-Type") == "application/json"; }

Paging ReadPaging(const http::Request& req, int32_t default_limit) {
  std::string ignored;
  // Query parse errors land in `ignored` and are dropped, so a malformed query still yields
  // paging.
  http::Values query = http::ParseQuery(req.raw_query, &ignored);
  Paging p{default_limit, 0};
  // Each parameter falls back on its own: "?limit=abc&offset=20" gives the default limit with
  // offset 20.
  if (auto v = ParseInt32Saturating(http::FirstValue(query, "limit"))) p.limit = *v;
  if (auto v = ParseInt32Saturating(http::FirstValue(query, "offset"))) p.offset = *v;
  return p;
}

}  // namespace kez

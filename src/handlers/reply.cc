#include "handlers/reply.h"

#include "handlers/ids.h"
#include "http/form.h"

namespace kez {

void WriteError(http::ResponseWriter& w, int status, std::string_view message) {
  w.header().Set("Content-Type", "text/plain; charset=utf-8");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(status);
  std::string body(message);
  body += '\n';
  w.Write(body);
}

void WriteJSONText(http::ResponseWriter& w, int status, std::string_view json) {
  w.header().Set("Content-Type", "application/json");
  w.WriteHeader(status);
  std::string body(json);
  body += '\n';
  w.Write(body);
}

void WriteCreatedID(http::ResponseWriter& w, int64_t id) {
  WriteJSONText(w, 201, json::Object().SetInt("id", id).ToJson());
}

void WriteNoContent(http::ResponseWriter& w) { w.WriteHeader(204); }

void WriteHTML(http::ResponseWriter& w, std::string_view html) {
  w.header().Set("Content-Type", "text/html");
  w.WriteHeader(200);
  w.Write(html);
}

void WriteAssembledList(http::ResponseWriter& w, const std::vector<json::Object>& items) {
  if (items.empty()) return WriteJSONText(w, 200, "null");
  std::string json = "[";
  for (const json::Object& item : items) {
    if (json.size() > 1) json += ',';
    json += item.ToJson();
  }
  json += ']';
  WriteJSONText(w, 200, json);
}

bool IsPartialRequest(const http::Request& req) { return req.headers.Get("HX-Request") == "true"; }

bool IsScriptRequest(const http::Request& req) {
  return req.headers.Get("X-Requested-With") == "XMLHttpRequest";
}

bool IsJSONBody(const http::Request& req) { return req.headers.Get("Content-Type") == "application/json"; }

Paging ReadPaging(const http::Request& req, int32_t default_limit) {
  std::string ignored;
  http::Values query = http::ParseQuery(req.raw_query, &ignored);
  Paging p{default_limit, 0};
  if (auto v = ParseInt32Saturating(http::FirstValue(query, "limit"))) p.limit = *v;
  if (auto v = ParseInt32Saturating(http::FirstValue(query, "offset"))) p.offset = *v;
  return p;
}

}  // namespace kez

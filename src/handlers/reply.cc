#include "handlers/reply.h"

#include "core/error.h"
#include "core/integers.h"
#include "http/form.h"

namespace kez {

void WriteError(http::ResponseWriter& w, int status, std::string_view message) {
  if (status == 500 && message.data() == Busy().message().data()) {
    status = 503;
    w.header().Set("Retry-After", "5");
  }
  w.header().Set("Content-Type", "text/plain; charset=utf-8");
  w.header().Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(status);
  std::string body;
  body.reserve(message.size() + 1);
  body.append(message);
  body += '\n';
  w.WriteWhole(std::move(body));
}

void WriteJSONText(http::ResponseWriter& w, int status, std::string_view json) {
  std::string body;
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
                   const templates::Value& data, std::string_view content_type) {
  std::string html;
  Error err = tmpl.RenderFragment(templates::StringSink(&html), name, data);
  if (!err.ok()) return WriteError(w, 500, err.message());
  w.header().Set("Content-Type", content_type);
  w.WriteHeader(200);
  w.WriteWhole(std::move(html));
}

void WriteAssembledList(http::ResponseWriter& w, const std::vector<json::Object>& items) {
  if (items.empty()) return WriteJSONText(w, 200, "null");
  std::string json = "[";
  for (const json::Object& item : items) {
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
  http::Values query = http::ParseQuery(req.raw_query, &ignored);
  Paging p{default_limit, 0};
  if (auto v = ParseInt32Saturating(http::FirstValue(query, "limit"))) p.limit = *v;
  if (auto v = ParseInt32Saturating(http::FirstValue(query, "offset"))) p.offset = *v;
  return p;
}

}  // namespace kez

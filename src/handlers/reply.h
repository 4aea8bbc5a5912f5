// The reply and request rules every handler object shares: plain-text error
// replies, JSON replies, the created-id reply, HTML fragments, paging by
// limit and offset, and the header tests for partial-page (htmx) and script
// requests. Handlers call these instead of writing replies by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "json/writer.h"
#include "pages/template_manager.h"

namespace kez {

// status, "text/plain; charset=utf-8", nosniff, the message and a line feed.
// A 500 that passes on the message of Busy() (the message of that very
// error value, as handlers pass err.message(); not a text that merely reads
// the same) becomes 503 with Retry-After: no database connection came free
// in time, and the client may try again.
void WriteError(http::ResponseWriter& w, int status, std::string_view message);

// The failure of a statement that writes what a client sent: text the
// column cannot hold (too long, not valid UTF-8, a number out of range, a
// date that is none) is the client's fault and answers 400 naming the field
// ("name: the text is longer than the field holds"); anything else is a 500
// with the database's message.
void WriteWriteError(http::ResponseWriter& w, const Error& err);

// "application/json", the status, the JSON text and a line feed.
void WriteJSONText(http::ResponseWriter& w, int status, std::string_view json);
// The same for JSON text the caller hands over: it becomes the reply body.
void WriteJSONBody(http::ResponseWriter& w, int status, std::string json);

template <class T>
void WriteJSON(http::ResponseWriter& w, int status, const T& value) {
  WriteJSONBody(w, status, json::Marshal(value));
}

// 201 with {"id":<id>}.
void WriteCreatedID(http::ResponseWriter& w, int64_t id);

// 204, no body and no content type.
void WriteNoContent(http::ResponseWriter& w);

// 200 with "text/html" and the fragment as it is; a string handed over
// becomes the reply body without a copy.
void WriteHTML(http::ResponseWriter& w, std::string&& html);
void WriteHTML(http::ResponseWriter& w, std::string_view html);
inline void WriteHTML(http::ResponseWriter& w, const char* html) { WriteHTML(w, std::string_view(html)); }

// `status` (200) with `content_type` and the fragment `name` of
// templates/partials rendered with `data`; when the rendering fails, nothing
// of it goes out and the reply is a 500 with the error's message.
void WriteFragment(http::ResponseWriter& w, const TemplateManager& tmpl, std::string_view name,
                   const templates::Value& data, std::string_view content_type = "text/html",
                   int status = 200);

// 200 with a list that the handler put together item by item: a JSON array,
// or null when there are no items.
void WriteAssembledList(http::ResponseWriter& w, const std::vector<json::Object>& items);

// HX-Request is exactly "true": the page's script wants a fragment.
bool IsPartialRequest(const http::Request& req);
// X-Requested-With is exactly "XMLHttpRequest".
bool IsScriptRequest(const http::Request& req);
// The first Content-Type value is exactly "application/json" (a charset
// parameter makes it a form).
bool IsJSONBody(const http::Request& req);

struct Paging {
  int32_t limit;
  int32_t offset;
};
// `limit` and `offset` query parameters: absent, empty or unparsable give
// the defaults; other values pass unchanged (held within 32 bits).
Paging ReadPaging(const http::Request& req, int32_t default_limit = 50);

}  // namespace kez

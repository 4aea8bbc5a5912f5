// The operation shapes that many handler objects share (list, get, delete,
// search, JSON create and update), written once as templates over the
// statement to run. A handler passes its texts and a call of its statement;
// the shape reads the request, runs it and answers by the shared rules.
#pragma once

#include <string>
#include <string_view>

#include "db/error.h"
#include "db/params.h"
#include "handlers/ids.h"
#include "handlers/reply.h"
#include "handlers/request_context.h"
#include "http/form.h"
#include "json/reader.h"

namespace kez {

// Texts of one handler object: "Invalid customer ID", "Customer not found".
struct RecordTexts {
  std::string_view invalid_id;
  std::string_view not_found;
};

// GET list: paging by limit and offset, the rows as a JSON array.
template <class Run>
void ServeList(const http::Request& req, http::ResponseWriter& w, Run run) {
  Paging p = ReadPaging(req);
  RequestContext ctx(req);
  auto [rows, err] = run(ctx.get(), PageParams{p.limit, p.offset});
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, rows);
}

// GET one: the id from the path, 404 when the statement finds no row.
template <class Run>
void ServeGet(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  RequestContext ctx(req);
  auto [record, err] = run(ctx.get(), *id);
  if (err == NoRows()) return WriteError(w, 404, texts.not_found);
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, record);
}

// A statement on one id from the path (delete, archive, restore...): 204
// whether or not a row matched.
template <class Run>
void ServeByID(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  RequestContext ctx(req);
  if (Error err = run(ctx.get(), *id); !err.ok()) return WriteError(w, 500, err.message());
  WriteNoContent(w);
}

// GET search: `q` required, then paging; `run` gets the text and the paging.
template <class Run>
void ServeSearch(const http::Request& req, http::ResponseWriter& w, Run run) {
  std::string q = http::QueryValue(req, "q");
  if (q.empty()) return WriteError(w, 400, "Search query required");
  Paging p = ReadPaging(req);
  RequestContext ctx(req);
  auto [rows, err] = run(ctx.get(), q, p);
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, rows);
}

// POST create from a JSON body (whatever the content type): 201 {"id":…}.
template <class Params, class Run>
void ServeJSONCreate(const http::Request& req, http::ResponseWriter& w, Run run) {
  Params params;
  if (Error err = json::Decode(req.body, &params); !err.ok()) return WriteError(w, 400, err.message());
  RequestContext ctx(req);
  auto [result, err] = run(ctx.get(), params);
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteCreatedID(w, result.InsertID);
}

// PUT update from a JSON body: every field from the body, the id from the
// path (an "id" in the body has no effect), 204.
template <class Params, class Run>
void ServeJSONUpdate(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  Params params;
  if (Error err = json::Decode(req.body, &params); !err.ok()) return WriteError(w, 400, err.message());
  params.id = *id;
  RequestContext ctx(req);
  if (Error err = run(ctx.get(), params); !err.ok()) return WriteError(w, 500, err.message());
  WriteNoContent(w);
}

}  // namespace kez

// The operation shapes that many handler objects share (list, get, delete,
// search, JSON create and update), written once as templates over the
// statement to run. A handler passes its texts and a call of its statement;
// the shape reads the request, runs it and answers by the shared rules.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/integers.h"
#include "handlers/reply.h"
#include "http/form.h"
#include "json/reader.h"
#include "records/params.h"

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
  const Context& ctx = req.context();
  auto [rows, err] = run(ctx, PageParams{p.limit, p.offset});
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, rows);
}

// GET one: the id from the path, 404 when the statement finds no row.
template <class Run>
void ServeGet(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  const Context& ctx = req.context();
  auto [record, err] = run(ctx, *id);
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
  const Context& ctx = req.context();
  if (Error err = run(ctx, *id); !err.ok()) return WriteError(w, 500, err.message());
  WriteNoContent(w);
}

// GET search: `q` required, then paging; `run` gets the text and the paging.
template <class Run>
void ServeSearch(const http::Request& req, http::ResponseWriter& w, Run run) {
  std::string q = http::QueryValue(req, "q");
  if (q.empty()) return WriteError(w, 400, "Search query required");
  Paging p = ReadPaging(req);
  const Context& ctx = req.context();
  auto [rows, err] = run(ctx, q, p);
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, rows);
}

// POST create from a JSON body (whatever the content type): 201 {"id":…}.
template <class Params, class Run>
void ServeJSONCreate(const http::Request& req, http::ResponseWriter& w, Run run) {
  Params params;
  if (Error err = json::Decode(req.body, &params, req.context()); !err.ok())
    return WriteError(w, 400, err.message());
  const Context& ctx = req.context();
  auto [result, err] = run(ctx, params);
  if (!err.ok()) return WriteWriteError(w, err);
  WriteCreatedID(w, result.InsertID);
}

// PUT update from a JSON body: every field from the body, the id from the
// path (an "id" in the body has no effect), 204.
template <class Params, class Run>
void ServeJSONUpdate(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  Params params;
  if (Error err = json::Decode(req.body, &params, req.context()); !err.ok())
    return WriteError(w, 400, err.message());
  params.id = *id;
  const Context& ctx = req.context();
  if (Error err = run(ctx, params); !err.ok()) return WriteWriteError(w, err);
  WriteNoContent(w);
}

// Reads the request's form; answers 400 with the reader's message and
// returns false when it cannot be read.
inline bool ReadForm(const http::Request& req, http::ResponseWriter& w, http::Form* form) {
  Error error = form->Parse(req);
  if (error.ok()) return true;
  WriteError(w, 400, error.message());
  return false;
}

// Decodes the body into `params`, keys present replacing fields; answers 400
// with the JSON reader's message and returns false when it does not decode.
template <class Params>
bool DecodeJSONBody(const http::Request& req, http::ResponseWriter& w, Params* params) {
  Error err = json::Decode(req.body, params, req.context());
  if (err.ok()) return true;
  WriteError(w, 400, err.message());
  return false;
}

// Form-or-JSON input, create order: `fill(form, params)` copies the form's
// fields (with the operation's defaults) into `params`, then a JSON body
// (Content-Type exactly application/json) is decoded on top, so only the
// keys it holds replace the form's values. Answers 400 and returns false
// when either cannot be read.
template <class Params, class Fill>
bool ReadFormThenJSON(const http::Request& req, http::ResponseWriter& w, Params* params, Fill fill) {
  http::Form form;
  if (!ReadForm(req, w, &form)) return false;
  fill(form, params);
  return !IsJSONBody(req) || DecodeJSONBody(req, w, params);
}

// Form-or-JSON input, update order: a JSON body is decoded into `params` and
// the form is not read; any other body leaves the input to `fill(form,
// params)`. Answers 400 and returns false when the input cannot be read.
template <class Params, class Fill>
bool ReadJSONOrForm(const http::Request& req, http::ResponseWriter& w, Params* params, Fill fill) {
  if (IsJSONBody(req)) return DecodeJSONBody(req, w, params);
  http::Form form;
  if (!ReadForm(req, w, &form)) return false;
  fill(form, params);
  return true;
}

// What a create answers to a partial-page (htmx) request, written as they
// are. An empty `failed` answers a failed insert with the plain 500 on
// every request.
// The templates of the two notices (templates/partials/notices.html); an
// empty name means no notice of that kind.
struct CreateNotices {
  std::string_view failed;
  std::string_view created;
};

// Runs an insert (`run(ctx)` gives its Result<ExecResult>) and answers it:
// a partial-page request gets the notice, any other 500 with the database
// message or 201 with the new id.
template <class Run>
void AnswerCreate(const http::Request& req, http::ResponseWriter& w, const TemplateManager& tmpl,
                  const CreateNotices& notices, Run run) {
  const Context& ctx = req.context();
  auto [result, err] = run(ctx);
  bool partial = IsPartialRequest(req);
  if (!err.ok()) {
    if (partial && !notices.failed.empty()) return WriteFragment(w, tmpl, notices.failed, templates::Value());
    return WriteWriteError(w, err);
  }
  if (partial) return WriteFragment(w, tmpl, notices.created, templates::Value());
  WriteCreatedID(w, result.InsertID);
}

// Update from a form or a JSON body (update order): the id from the path,
// then the input into a fresh Params, then `run(ctx, id, params)`; 204
// whether or not a row matched.
template <class Params, class Fill, class Run>
void ServeFormOrJSONUpdate(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                           Fill fill, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  Params params;
  if (!ReadJSONOrForm(req, w, &params, fill)) return;
  const Context& ctx = req.context();
  if (Error err = run(ctx, *id, params); !err.ok()) return WriteWriteError(w, err);
  WriteNoContent(w);
}

}  // namespace kez

// The shapes of shapes.h for the record kinds whose saves are guarded
// against lost updates (record_version.h): the single-record GET gives the
// row's ETag; the update and the delete are checked against the version the
// request names, if it names one, and otherwise answer exactly as the plain
// shapes do. `run` receives the Queries to use: inside the check's
// transaction when there is one.
#pragma once

#include "handlers/record_version.h"
#include "handlers/shapes.h"

namespace kez {

// GET one, with the ETag of the row (the statement's record is the row).
template <class R, class Run>
void ServeGet(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
              const Versioned<R>& /*kind*/, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  const Context& ctx = req.context();
  auto [record, err] = run(ctx, *id);
  if (err == NoRows()) return WriteError(w, 404, texts.not_found);
  if (!err.ok()) return WriteError(w, 500, err.message());
  static_assert(std::is_same_v<std::decay_t<decltype(record)>, R>, "the GET must return the table's row");
  SetETag(w, record);
  WriteJSON(w, 200, record);
}

// ServeByID (204 whether or not a row matched) under the version check.
template <class R, class Run>
void ServeGuardedByID(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                      const Queries& queries, const Versioned<R>& kind, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  GuardedResult r = SaveGuarded(req, w, queries, kind, *id,
                                [&](const Queries& q, const Context& ctx) { return run(q, ctx, *id); });
  if (r.answered) return;
  if (!r.error.ok()) return WriteError(w, 500, r.error.message());
  WriteNoContent(w);
}

// ServeJSONUpdate under the version check.
template <class Params, class R, class Run>
void ServeGuardedJSONUpdate(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                            const Queries& queries, const Versioned<R>& kind, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  Params params;
  if (Error err = json::Decode(req.body, &params, req.context()); !err.ok())
    return WriteError(w, 400, err.message());
  params.id = *id;
  GuardedResult r = SaveGuarded(req, w, queries, kind, *id,
                                [&](const Queries& q, const Context& ctx) { return run(q, ctx, params); });
  if (r.answered) return;
  if (!r.error.ok()) return WriteWriteError(w, r.error);
  WriteNoContent(w);
}

// ServeFormOrJSONUpdate under the version check.
template <class Params, class R, class Fill, class Run>
void ServeGuardedFormOrJSONUpdate(const http::Request& req, http::ResponseWriter& w, const RecordTexts& texts,
                                  const Queries& queries, const Versioned<R>& kind, Fill fill, Run run) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, texts.invalid_id);
  Params params;
  if (!ReadJSONOrForm(req, w, &params, fill)) return;
  GuardedResult r = SaveGuarded(req, w, queries, kind, *id, [&](const Queries& q, const Context& ctx) {
    return run(q, ctx, *id, params);
  });
  if (r.answered) return;
  if (!r.error.ok()) return WriteWriteError(w, r.error);
  WriteNoContent(w);
}

}  // namespace kez

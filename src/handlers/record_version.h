// Saves that cannot silently lose someone else's change. A page that edits a
// record sends back, in its hidden `version` field (form field or JSON key),
// the version of the row it showed; an API client sends the ETag of its GET
// in If-Match. A save that carries either is checked and written in one
// transaction with the row locked (SELECT … FOR UPDATE), so of two saves
// from the same version only the first passes; the other is refused:
//   - from a page: 409 with JSON {"message", "version", "theirs"}: the
//     stored row as it now is, for the page to show beside the user's input;
//   - through If-Match: 412 with a plain-text message and the current ETag.
// A save that carries neither runs exactly as it always has.
//
// A version is a digest of the row's stored values (its record as JSON), so
// it needs no column of its own and two servers over one database agree on
// it. Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "db/statements/queries.h"
#include "db/statements/row_reads.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "json/writer.h"

namespace kez {

// The table behind a record kind, and its name in messages.
template <class R>
struct Versioned {
  std::string_view table;  // "customers"
  std::string_view noun;   // "customer"
};

// 16 hexadecimal digits that change whenever the text does.
std::string DigestOf(std::string_view text);

// The version of a row as read from its table.
template <class R>
std::string VersionOf(const R& row) {
  return DigestOf(json::Marshal(row));
}

// What a save says it started from.
struct SeenVersion {
  enum class From { kNothing, kPage, kIfMatch };
  From from = From::kNothing;
  bool any = false;                 // If-Match: *
  std::vector<std::string> tokens;  // without quotes; weak tags are left out
  bool Matches(const std::string& current) const;
};

// The If-Match header when there is one, else the `version` key of a JSON
// body or field of a form (an empty value counts as none).
SeenVersion ReadSeenVersion(const http::Request& req);

// "Someone else changed this <noun> after you opened it. …": the words of
// every refused save from a page.
std::string StaleMessage(std::string_view noun);

// The version a page's form sent back (its `version` field), "" when none.
std::string SeenPageVersion(const http::Request& req);

// The refusals, written once for every kind.
void WriteStale(http::ResponseWriter& w, const SeenVersion& seen, std::string_view noun,
                const std::string& current, std::string theirs_json);
void WriteGone(http::ResponseWriter& w, const SeenVersion& seen, std::string_view noun);
// A deadlock or lock-wait time-out: the database rolled the transaction back.
bool IsLockConflict(const Error& err);
// `"<version>"`
std::string ETagOf(const std::string& version);

// The result of a guarded save: `answered` when the refusal (or a failure
// of the check itself) has been written; otherwise `error` is the write's
// own, to be answered as the operation always did. On success with a
// version given, the reply carries the row's new ETag.
struct GuardedResult {
  bool answered = false;
  Error error;
};

// Runs `write(const Queries&, const Context&) -> Error` for the row `id` of
// `kind`, checked against the version the request names, if any.
template <class R, class Write>
GuardedResult SaveGuarded(const http::Request& req, http::ResponseWriter& w, const Queries& queries,
                          const Versioned<R>& kind, int32_t id, Write write) {
  const Context& ctx = req.context();
  SeenVersion seen = ReadSeenVersion(req);
  if (seen.from == SeenVersion::From::kNothing) return {false, write(queries, ctx)};
  constexpr int kAttempts = 4;
  Error last;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto [tx, begin_err] = queries.Begin(ctx);
    if (!begin_err.ok()) return {false, begin_err};
    RowReads rows(*tx);
    auto [row, read_err] = rows.Read<R>(ctx, kind.table, id, RowReads::Lock::kForUpdate);
    if (read_err == NoRows()) {
      WriteGone(w, seen, kind.noun);
      return {true, {}};
    }
    last = read_err;
    if (IsLockConflict(read_err)) continue;
    if (!read_err.ok()) return {false, read_err};
    std::string current = VersionOf(row);
    if (!seen.Matches(current)) {
      WriteStale(w, seen, kind.noun, current, json::Marshal(row));
      return {true, {}};
    }
    last = write(Queries::WithTx(*tx), ctx);
    if (IsLockConflict(last)) continue;
    if (!last.ok()) return {false, last};
    auto [after, after_err] = rows.Read<R>(ctx, kind.table, id, RowReads::Lock::kNone);
    last = tx->Commit();
    if (IsLockConflict(last)) continue;
    if (!last.ok()) return {false, last};
    if (after_err.ok()) w.header().Set("ETag", ETagOf(VersionOf(after)));
    return {false, {}};
  }
  return {false, last};
}

// The ETag of a single record's GET: the record itself when it is the
// table's row, else (a joined row) the row read apart.
template <class R>
void SetETag(http::ResponseWriter& w, const R& row) {
  w.header().Set("ETag", ETagOf(VersionOf(row)));
}
template <class R>
void SetETag(http::ResponseWriter& w, const Queries& queries, const Context& ctx, const Versioned<R>& kind,
             int32_t id) {
  RowReads rows(queries.db());
  auto [row, err] = rows.Read<R>(ctx, kind.table, id, RowReads::Lock::kNone);
  if (err.ok()) SetETag(w, row);
}

}  // namespace kez

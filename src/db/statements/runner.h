// The four statement kinds that every operation of Queries is made of, over
// any DBTX. Internal to the data layer: handlers call Queries.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "db/driver/dbtx.h"

namespace kez::runner {

// The members of a record as statement arguments or column destinations.
template <class R>
void RefsOf(const R& record, std::vector<FieldRef>* out) {
  out->clear();
  for (const FieldInfo& f : R::Info().fields) out->push_back(f.In(&record));
}

template <class R>
std::vector<FieldRef> RefsOf(const R& record) {
  std::vector<FieldRef> refs;
  refs.reserve(R::Info().fields.size());
  RefsOf(record, &refs);
  return refs;
}

// Plain parameters (an id, a limit, a text) as statement arguments.
template <class... T>
std::array<FieldRef, sizeof...(T)> Args(const T&... values) {
  return {Ref(values)...};
}

// one: the first row into a new record; NoRows when there is none.
template <class R>
Result<R> One(DBTX& db, const Context& ctx, std::string_view query, std::span<const FieldRef> args) {
  Result<R> out;
  std::vector<FieldRef> dest = RefsOf(out.value);
  out.error = db.QueryRowContext(ctx, query, args).Scan(dest);
  return out;
}

// one, for a statement that selects a single untyped value.
template <class T>
Result<T> OneValue(DBTX& db, const Context& ctx, std::string_view query, std::span<const FieldRef> args) {
  Result<T> out;
  std::array<FieldRef, 1> dest{Ref(out.value)};
  out.error = db.QueryRowContext(ctx, query, args).Scan(dest);
  return out;
}

// many: every row, in order; on any failure no rows and that error. The
// cursor is closed on every way out (by Close, or by its destructor).
template <class R>
Result<std::vector<R>> Many(DBTX& db, const Context& ctx, std::string_view query,
                            std::span<const FieldRef> args) {
  Result<std::vector<R>> out;
  auto [rows, err] = db.QueryContext(ctx, query, args);
  if (!err.ok()) {
    out.error = err;
    return out;
  }
  std::vector<R> list;
  std::vector<FieldRef> dest;
  dest.reserve(R::Info().fields.size());
  while (rows->Next()) {
    R& record = list.emplace_back();
    RefsOf(record, &dest);
    if (Error scan = rows->Scan(dest); !scan.ok()) {
      rows->Close();
      out.error = scan;
      return out;
    }
  }
  if (Error close = rows->Close(); !close.ok()) {
    out.error = close;
    return out;
  }
  if (Error iteration = rows->Err(); !iteration.ok()) {
    out.error = iteration;
    return out;
  }
  out.value = std::move(list);
  return out;
}

// exec: the error alone; a statement that changes nothing succeeds.
inline Error Exec(DBTX& db, const Context& ctx, std::string_view query, std::span<const FieldRef> args) {
  return db.ExecContext(ctx, query, args).error;
}

// execresult: the insert id and affected rows beside the error.
inline Result<ExecResult> ExecResultOf(DBTX& db, const Context& ctx, std::string_view query,
                                       std::span<const FieldRef> args) {
  return db.ExecContext(ctx, query, args);
}

}  // namespace kez::runner

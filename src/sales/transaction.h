// Runs one unit of work of the sale desk in a transaction: the body's writes
// are all kept (commit) or none are (a problem, or a failed commit, rolls
// back). A deadlock or lock-wait time-out, which the database resolves by
// rolling the whole transaction back, is tried again from the start a few
// times, so two sales competing for one series both succeed.
#pragma once

#include "db/driver/dbtx.h"
#include "sales/sale_desk.h"

namespace kez::sales {

// The database's numbers for a deadlock and for a lock wait that timed out.
inline bool IsRetryable(const Problem& p) {
  return p.kind == Problem::Kind::kInternal && (p.code == 1213 || p.code == 1205);
}

// `body(Tx&)` returns a Problem; on success the transaction commits. The
// body may run more than once, so it must not keep results of a failed try.
template <class Body>
Problem InTransaction(DBTX& db, const Context& ctx, Body&& body) {
  constexpr int kAttempts = 4;
  Problem p;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto [tx, err] = db.BeginTx(ctx);
    if (!err.ok()) return Internal(err);
    p = body(*tx);
    if (p.ok()) {
      Error commit = tx->Commit();
      if (commit.ok()) return {};
      p = Internal(commit);
    }
    if (!IsRetryable(p)) return p;
  }
  return p;
}

}  // namespace kez::sales

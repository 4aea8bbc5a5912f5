/*
 * Row reads the first row of a query and then closes its cursor; Stmt runs its kept query text on
 * its handle, and the base BeginTx refuses.
 */
#include "db/driver/dbtx.h"

namespace kez {

// A stored error returns before the cursor is touched. Otherwise the iteration error wins over the
// close error, NoRows comes only when both are clean, and a scan error wins over a close error.
Error Row::Scan(std::span<const FieldRef> dest) {
  if (!error_.ok()) return error_;
  if (!rows_->Next()) {
    Error iteration = rows_->Err();
    Error close = rows_->Close();
    if (!iteration.ok()) return iteration;
    if (!close.ok()) return close;
    return NoRows();
  }
  Error scan = rows_->Scan(dest);
  Error close = rows_->Close();
  return scan.ok() ? close : scan;
}

Result<ExecResult> Stmt::ExecContext(const Context& ctx, std::span<const FieldRef> args) {
  return db_->ExecContext(ctx, query_, args);
}

Result<std::unique_ptr<Rows>> Stmt::QueryContext(const Context& ctx, std::span<const FieldRef> args) {
  return db_->QueryContext(ctx, query_, args);
}

Result<std::unique_ptr<Tx>> DBTX::BeginTx(const Context&) {
  return {nullptr, Error("this database handle cannot start a transaction")};
}

}  // namespace kez

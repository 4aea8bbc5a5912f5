// RowReads: one row of a table read into its record as stored, by id, with
// the record's own fields as the columns. A save that must know nobody
// changed the row since it was shown reads it with Lock::kForUpdate inside
// its transaction: the row then stays locked until that transaction ends,
// so two saves of one row take turns. Kept apart from Queries, whose
// catalogue is fixed, and follows its rules: errors come back unchanged,
// NoRows when the id names no row, no state, shared by all threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/driver/dbtx.h"
#include "db/statements/runner.h"

namespace kez {

class RowReads {
 public:
  enum class Lock { kNone, kForUpdate };

  explicit RowReads(DBTX& db) : db_(&db) {}

  // `table` is one of the schema's table names, never text from a request.
  template <class R>
  Result<R> Read(const Context& ctx, std::string_view table, int32_t id, Lock lock) const {
    std::string text = SelectByID(R::Info(), table, lock);
    return runner::One<R>(*db_, ctx, text, runner::Args(id));
  }

  // The statement Read runs: "SELECT id, name, … FROM customers WHERE id = ?".
  static std::string SelectByID(const RecordInfo& info, std::string_view table, Lock lock);

 private:
  DBTX* db_;
};

}  // namespace kez

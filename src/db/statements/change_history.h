// ChangeHistory: reading the history of changes that the database keeps in
// change_history (its triggers write it; nothing here ever changes a row of
// it), and putting values back from it. Kept apart from Queries, whose
// catalogue is fixed; errors come back unchanged; no state of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/nullable.h"
#include "core/record.h"
#include "db/driver/dbtx.h"
#include "db/statements/recorded_tables.h"

namespace kez {

#define KEZ_CHANGE_ROW_FIELDS(X)              \
  X(std::string, id, "ID")                    \
  X(std::string, changed_at, "When")          \
  X(kez::NullableString, username, "Who")     \
  X(std::string, kind, "Kind")                \
  X(std::string, table_name, "Table")         \
  X(std::string, record_id, "RecordID")       \
  X(kez::NullableString, owner_id, "OwnerID") \
  X(std::string, changes, "Changes")
// One change: when (UTC, "YYYY-MM-DDTHH:MM:SS.ffffffZ"), the account that made
// it (null: nobody was signed in), created/changed/deleted/restored, the
// record, and the JSON array of [column, old, new] that the trigger wrote.
struct ChangeRow {
  KEZ_RECORD(ChangeRow, KEZ_CHANGE_ROW_FIELDS)
};

// One column's value to put back (null for SQL NULL).
struct PutBackValue {
  std::string column;
  NullableString value;
};

class ChangeHistory {
 public:
  explicit ChangeHistory(DBTX& db) : db_(&db) {}

  // The record's changes and those of the records that belong to it (a
  // document's line items, a customer's addresses), newest first, at most `limit`.
  Result<std::vector<ChangeRow>> ListForRecord(const Context& ctx, const std::string& table,
                                               const std::string& record_id, int32_t limit) const;
  // NoRows when there is no such change.
  Result<ChangeRow> GetChange(const Context& ctx, const std::string& id) const;

  enum class PutBackOutcome {
    kDone,
    kRecordGone,  // the record to change was deleted since
    kRecordBack,  // the deleted record exists again
    kOwnerGone,   // the record it belongs to was deleted
    kIssued,      // its document is issued: a change needs a revision
    kKeyTaken,    // another record holds a value that must be unique
  };
  // Puts the values back in one transaction: into the existing record
  // (`insert` false) or as the record again (`insert` true, values hold every
  // column). Column names must be the table's own (they come from the
  // history, which only the triggers write). The caller puts a restoring
  // Acting in force, so the history records the writes as restored.
  Result<PutBackOutcome> PutBack(const Context& ctx, const RecordedTable& table, const std::string& record_id,
                                 const NullableString& owner_id, const std::vector<PutBackValue>& values,
                                 bool insert) const;

 private:
  DBTX* db_;
};

}  // namespace kez

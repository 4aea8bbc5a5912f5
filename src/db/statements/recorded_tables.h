// The tables whose changes the database records in change_history (through
// the triggers of the migration that made it, as scripts/history-triggers
// writes them): how each names its records, which record it belongs to, and
// whether its rows may be put back from the history. The list and the
// triggers must agree; tests/db/statements/change_history_test.cc checks it.
#pragma once

#include <span>
#include <string_view>

namespace kez {

struct RecordedTable {
  std::string_view name;
  std::string_view key;         // the column that names a record
  std::string_view owner;       // the table of the record it belongs to, "" for none
  std::string_view owner_key;   // its column here that holds the owner's key
  bool restorable = false;      // its rows and fields may be put back
  bool administrators = false;  // only administrators read its history (sign-in and settings)
};

std::span<const RecordedTable> RecordedTables();

// The table of that name, nullptr when its changes are not recorded.
const RecordedTable* FindRecordedTable(std::string_view name);

}  // namespace kez

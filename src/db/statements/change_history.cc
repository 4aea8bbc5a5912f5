/*
 * Reads the change history of a record and writes a recorded set of values back into the table it
 * came from. ListForRecord and GetChange run fixed statements. PutBack first checks every table
 * and column name, then opens a transaction. In it, PutBack locks and checks the target row, the
 * owner row and, for documents, the sale state. It then builds an INSERT or UPDATE from the
 * recorded columns and commits. A refusal comes back as an Outcome other than kDone with no error,
 * while database failures come back as kDone with their error.
 */
#include "db/statements/change_history.h"

#include <string_view>

#include "db/statements/runner.h"

namespace kez {
namespace {

// The union finds entries about the record itself and entries whose owner is this record, such as
// a document's lines. The ids come back as text, and the times as ISO strings with microseconds
// and a Z. The LEFT JOIN keeps entries whose account is gone, with username NULL. The newest
// entries come first, up to the limit.
constexpr std::string_view kListForRecord = R"sql(-- name: ListChangesForRecord :many
SELECT CAST(h.id AS CHAR) AS id, DATE_FORMAT(h.changed_at, '%Y-%m-%dT%H:%i:%s.%fZ') AS changed_at,
       a.username, h.kind, h.table_name, h.record_id, h.owner_id, h.changes
FROM (SELECT id FROM change_history WHERE table_name = ? AND record_id = ?
      UNION ALL
      SELECT id FROM change_history WHERE owner_table = ? AND owner_id = ?) AS ids
JOIN change_history h ON h.id = ids.id
LEFT JOIN accounts a ON a.id = h.account_id
ORDER BY h.id DESC
LIMIT ?
)sql";

// Same columns as kListForRecord, for one history id.
constexpr std::string_view kGetChange = R"sql(-- name: GetChange :one
SELECT CAST(h.id AS CHAR) AS id, DATE_FORMAT(h.changed_at, '%Y-%m-%dT%H:%i:%s.%fZ') AS changed_at,
       a.username, h.kind, h.table_name, h.record_id, h.owner_id, h.changes
FROM change_history h
LEFT JOIN accounts a ON a.id = h.account_id
WHERE h.id = ?
)sql";

// The state of a document's sale part: 'issued' ones change only by
// revision. Part of PutBack, not an operation of its own.
constexpr std::string_view kDocumentState = R"sql(
SELECT state FROM document_sales WHERE document_id = ? FOR UPDATE
)sql";

// MariaDB's error number for a duplicate key, which PutBack reports as kKeyTaken.
constexpr int kDuplicateEntry = 1062;  // ER_DUP_ENTRY

std::string Quoted(std::string_view name) { return "`" + std::string(name) + "`"; }

// A name the history holds is one of the table's own columns: letters,
// digits and underscores. Anything else is refused rather than quoted.
bool PlainName(std::string_view name) {
  // 64 is the longest identifier MariaDB accepts. Only lowercase letters, digits and underscores
  // pass, so 'Name' is refused.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// 1 when the row exists (locked until the transaction ends), NoRows when not.
Result<int32_t> Exists(DBTX& tx, const Context& ctx, std::string_view table, std::string_view key,
                       const std::string& value) {
  // Identifiers cannot be bound as placeholders, so the table and key names are put into the text
  // in backquotes. FOR UPDATE holds the row lock until the caller's transaction ends.
  std::string sql = "SELECT 1 FROM " + Quoted(table) + " WHERE " + Quoted(key) + " = ? FOR UPDATE";
  return runner::OneValue<int32_t>(tx, ctx, sql, runner::Args(value));
}

}  // namespace

KEZ_DESCRIBE(ChangeRow, KEZ_CHANGE_ROW_FIELDS)

Result<std::vector<ChangeRow>> ChangeHistory::ListForRecord(const Context& ctx, const std::string& table,
                                                            const std::string& record_id,
                                                            int32_t limit) const {
  return runner::Many<ChangeRow>(*db_, ctx, kListForRecord,
                                 runner::Args(table, record_id, table, record_id, limit));
}

Result<ChangeRow> ChangeHistory::GetChange(const Context& ctx, const std::string& id) const {
  return runner::One<ChangeRow>(*db_, ctx, kGetChange, runner::Args(id));
}

Result<ChangeHistory::PutBackOutcome> ChangeHistory::PutBack(const Context& ctx, const RecordedTable& table,
                                                             const std::string& record_id,
                                                             const NullableString& owner_id,
                                                             const std::vector<PutBackValue>& values,
                                                             bool insert) const {
  using Outcome = PutBackOutcome;
  // These name checks come before BeginTx, so a refused name never opens a transaction.
  if (!PlainName(table.name) || !PlainName(table.key)) return {Outcome::kDone, Error("not a recorded table")};
  for (const PutBackValue& v : values) {
    if (!PlainName(v.column)) return {Outcome::kDone, Error("not a column name: " + v.column)};
  }
  auto [tx, begin_err] = db_->BeginTx(ctx);
  if (!begin_err.ok()) return {Outcome::kDone, begin_err};

  // NoRows is the expected answer when the row is missing; any other error ends PutBack.
  Error exists_err = Exists(*tx, ctx, table.name, table.key, record_id).error;
  if (!exists_err.ok() && exists_err != NoRows()) return {Outcome::kDone, exists_err};
  const bool there = exists_err.ok();
  // Reinserting a row that is already there is refused as kRecordBack, and updating a missing row
  // is refused as kRecordGone.
  if (insert && there) return {Outcome::kRecordBack, {}};
  if (!insert && !there) return {Outcome::kRecordGone, {}};

  // The owner is checked only when the table has one and the recorded owner_id is not NULL; a
  // missing owner gives kOwnerGone.
  if (!table.owner.empty() && owner_id.Valid) {
    Error owner_err = Exists(*tx, ctx, table.owner, "id", owner_id.String).error;
    if (owner_err == NoRows()) return {Outcome::kOwnerGone, {}};
    if (!owner_err.ok()) return {Outcome::kDone, owner_err};
  }
  // A document's rows, its lines and its sale part freeze once it is issued.
  std::string document_id;
  // A document's own rows are keyed by record_id, and its child rows by owner_id.
  if (table.name == "documents") document_id = record_id;
  if (table.owner == "documents" && owner_id.Valid) document_id = owner_id.String;
  if (!document_id.empty()) {
    auto [state, state_err] =
        runner::OneValue<std::string>(*tx, ctx, kDocumentState, runner::Args(document_id));
    // NoRows means the document has no sale part yet, so it is not frozen and the write goes
    // ahead.
    if (!state_err.ok() && state_err != NoRows()) return {Outcome::kDone, state_err};
    if (state_err.ok() && state == "issued") return {Outcome::kIssued, {}};
  }

  std::string sql;
  std::vector<FieldRef> args;
  args.reserve(values.size() + 1);
  if (insert) {
    std::string names;
    std::string marks;
    for (const PutBackValue& v : values) {
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += Quoted(v.column);
      marks += "?";
      args.push_back(Ref(v.value));
    }
    sql = "INSERT INTO " + Quoted(table.name) + " (" + names + ") VALUES (" + marks + ")";
  } else {
    std::string sets;
    for (const PutBackValue& v : values) {
      // The key column is left out of SET, so the update never moves the row to another key;
      // record_id is bound last, for the WHERE.
      if (v.column == table.key) continue;
      if (!sets.empty()) sets += ", ";
      sets += Quoted(v.column) + " = ?";
      args.push_back(Ref(v.value));
    }
    // When the key was the only recorded column, there is nothing to write, so PutBack just
    // commits the locking transaction.
    if (sets.empty()) return {Outcome::kDone, tx->Commit()};
    sql = "UPDATE " + Quoted(table.name) + " SET " + sets + " WHERE " + Quoted(table.key) + " = ?";
    args.push_back(Ref(record_id));
  }
  if (Error err = runner::Exec(*tx, ctx, sql, args); !err.ok()) {
    // A duplicate key means another row already holds a unique value being written, and this
    // becomes kKeyTaken instead of an error.
    if (err.code() == kDuplicateEntry) return {Outcome::kKeyTaken, {}};
    return {Outcome::kDone, err};
  }
  return {Outcome::kDone, tx->Commit()};
}

}  // namespace kez

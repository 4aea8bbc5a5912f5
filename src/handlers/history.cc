/*
 * Serves a record's change history, as JSON from Api or as an HTML panel from Panel, and puts a
 * single change back with Restore. The changes are stored as JSON [column, old, new] triples and
 * decoded by ParseChanges. Both listings resolve the path's table through PathTable, which refuses
 * an unrecorded table with 404 and an administrator-only table to any other role, then read at
 * most 500 changes through ListForRecord. Restore looks the change up, passes its old values to
 * PutBack inside an ActingScope marked as restoring, and turns every outcome but kDone into a 409.
 * Where the answer goes depends on the request: JSON for the API, HTML for a partial request, a
 * plain page otherwise.
 */
#include "handlers/history.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "core/acting.h"
#include "core/log.h"
#include "handlers/reply.h"
#include "handlers/sign_in_gate.h"
#include "json/writer.h"
#include "templates/value.h"

namespace kez {

using templates::Map;
using templates::Value;

namespace {

// The changes a record's page shows and the API returns, at most.
constexpr int32_t kMostChanges = 500;

// A false Valid on `before` or `after` stands for a null or non-string value.
struct FieldChange {
  std::string field;
  NullableString before;
  NullableString after;
};

// The [column, old, new] triples that a trigger wrote; values are text or null.
std::vector<FieldChange> ParseChanges(const std::string& text) {
  std::vector<FieldChange> out;
  // Parsed without exceptions, so malformed text yields a non-array value and no fields rather
  // than a failure.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return out;
  auto value = [](const nlohmann::json& v) {
    return v.is_string() ? NullableString{v.get<std::string>(), true} : NullableString{};
  };
  for (const nlohmann::json& item : parsed) {
    // Items that are not exactly [string, x, y] are skipped silently. For example,
    // ["price","1.00",null] gives before "1.00" and after null, and a numeric value also becomes
    // null.
    if (!item.is_array() || item.size() != 3 || !item[0].is_string()) continue;
    out.push_back({item[0].get<std::string>(), value(item[1]), value(item[2])});
  }
  return out;
}

// What a record of the table is called on the pages.
std::string_view RecordNoun(std::string_view table) {
  // A linear search of a short table; an unlisted table name is shown as it stands.
  static constexpr std::pair<std::string_view, std::string_view> kNouns[] = {
      {"customers", "Customer"},
      {"addresses", "Address"},
      {"products", "Product"},
      {"purchase_orders", "Purchase order"},
      {"attachments", "Attachment"},
      {"enquiries", "Enquiry"},
      {"documents", "Document"},
      {"line_items", "Line item"},
      {"document_sales", "Sale details"},
      {"document_sendings", "Sending"},
      {"pdf_files", "PDF file"},
      {"principles", "Principle"},
      {"users", "User"},
      {"accounts", "Account"},
      {"api_tokens", "API token"},
  };
  for (const auto& [name, noun] : kNouns) {
    if (name == table) return noun;
  }
  return table;
}

// "unit_price_string" -> "Unit price string".
std::string FieldLabel(std::string_view column) {
  // Only underscores are replaced and only a leading ASCII lowercase letter is capitalised, so
  // "VAT_rate" becomes "VAT rate".
  std::string out(column);
  for (char& c : out) {
    if (c == '_') c = ' ';
  }
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// Only the role "read-only" counts; a request without an actor is not read-only.
bool IsReadOnly(const http::Request& req) { return req.actor && req.actor->role == "read-only"; }

// A request without an actor is not refused by this check.
bool AdministratorsOnly(const http::Request& req, const RecordedTable& table) {
  return table.administrators && req.actor && req.actor->role != "administrator";
}

void WriteJSONMessage(http::ResponseWriter& w, int status, std::string_view message) {
  std::string body;
  json::Writer out(&body);
  out.BeginObject();
  out.Key("error");
  out.String(message);
  out.EndObject();
  WriteJSONText(w, status, body);
}

// The table and id of the path, or an answer (404 for a table whose changes
// are not recorded) and nullptr.
const RecordedTable* PathTable(const http::Request& req, http::ResponseWriter& w, bool api) {
  // The 404 text quotes the table name exactly as it appears in the path.
  const RecordedTable* table = FindRecordedTable(req.Var("table"));
  if (table == nullptr) {
    std::string message = "No history is kept for \"" + std::string(req.Var("table")) + "\".";
    if (api) {
      WriteJSONMessage(w, 404, message);
    } else {
      WriteError(w, 404, message);
    }
    return nullptr;
  }
  // Checked after the lookup, so an unknown table gets 404 for every role.
  if (AdministratorsOnly(req, *table)) {
    WriteRoleRefusal(req, w, "Only an administrator can read this history.");
    return nullptr;
  }
  return table;
}

std::string_view OutcomeMessage(ChangeHistory::PutBackOutcome outcome) {
  using Outcome = ChangeHistory::PutBackOutcome;
  switch (outcome) {
    case Outcome::kDone: return "Put back.";
    case Outcome::kRecordGone: return "This record has been deleted since: put the record back first.";
    case Outcome::kRecordBack: return "This record is already back.";
    case Outcome::kOwnerGone: return "What this belonged to has been deleted since: put that back first.";
    case Outcome::kIssued: return "The document has been issued since: make a new revision to change it.";
    case Outcome::kKeyTaken:
      return "Another record now holds a value that must be unique, so this cannot be put back.";
  }
  // Reached only for a value outside the enumerators, which gives an empty message.
  return "";
}

}  // namespace

const std::array<std::string_view, 1>& HistoryHandler::PageKeys() {
  static constexpr std::array<std::string_view, 1> kKeys = {"history/panel.html"};
  return kKeys;
}

void HistoryHandler::Api(http::Request& req, http::ResponseWriter& w) {
  const RecordedTable* table = PathTable(req, w, /*api=*/true);
  if (table == nullptr) return;
  // The record id from the path is passed on as text. Rows may belong to other tables, so each row
  // carries its own table and record.
  auto [changes, err] = history_.ListForRecord(req.context(), std::string(table->name),
                                               std::string(req.Var("id")), kMostChanges);
  if (!err.ok()) return WriteError(w, 500, err.message());
  std::string body;
  json::Writer out(&body);
  out.BeginArray();
  for (const ChangeRow& c : changes) {
    out.BeginObject();
    out.Key("id");
    out.String(c.id);
    out.Key("when");
    out.String(c.changed_at);
    out.Key("who");
    if (c.username.Valid) {
      out.String(c.username.String);
    } else {
      out.Null();
    }
    out.Key("what");
    out.String(c.kind);
    out.Key("table");
    out.String(c.table_name);
    out.Key("record");
    out.String(c.record_id);
    out.Key("fields");
    out.BeginArray();
    // Unreadable change text gives an empty "fields" array for that row.
    for (const FieldChange& f : ParseChanges(c.changes)) {
      out.BeginObject();
      out.Key("field");
      out.String(f.field);
      out.Key("old");
      if (f.before.Valid) {
        out.String(f.before.String);
      } else {
        out.Null();
      }
      out.Key("new");
      if (f.after.Valid) {
        out.String(f.after.String);
      } else {
        out.Null();
      }
      out.EndObject();
    }
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
  WriteJSONText(w, 200, body);
}

void HistoryHandler::Panel(http::Request& req, http::ResponseWriter& w) {
  const RecordedTable* table = PathTable(req, w, /*api=*/false);
  if (table == nullptr) return;
  auto [changes, err] = history_.ListForRecord(req.context(), std::string(table->name),
                                               std::string(req.Var("id")), kMostChanges);
  if (!err.ok()) return WriteError(w, 500, err.message());
  // Read-only users still see the history, but no put-back is offered to them.
  const bool may_restore = !IsReadOnly(req);
  std::vector<Value> entries;
  entries.reserve(changes.size());
  for (const ChangeRow& c : changes) {
    const RecordedTable* of = FindRecordedTable(c.table_name);
    // A row of another table is labelled with its noun and id, e.g. "Line item 42"; a row of the
    // panel's own table gets no label.
    const bool own = c.table_name == table->name;
    std::vector<Value> fields;
    for (FieldChange& f : ParseChanges(c.changes)) {
      // A new or removed row lists the values it had, not every empty column.
      if (c.kind != "changed" && !(f.before.Valid && !f.before.String.empty()) &&
          !(f.after.Valid && !f.after.String.empty()))
        continue;
      Map field;
      field.Set("Label", FieldLabel(f.field));
      // HasOld and HasNew keep a null apart from an empty string, so the template can show them
      // differently.
      field.Set("HasOld", f.before.Valid);
      field.Set("Old", std::move(f.before.String));
      field.Set("HasNew", f.after.Valid);
      field.Set("New", std::move(f.after.String));
      fields.emplace_back(std::move(field));
    }
    Map entry;
    entry.Set("ID", c.id);
    // "2026-12-18T03:11:48.123456Z" -> "2026-12-18 03:11 UTC"
    entry.Set("When", c.changed_at.size() >= 16
                          ? c.changed_at.substr(0, 10) + " " + c.changed_at.substr(11, 5) + " UTC"
                          : c.changed_at);
    // A stamp shorter than 16 characters is shown unchanged as When; Stamp always keeps the full
    // text.
    entry.Set("Stamp", c.changed_at);
    entry.Set("Who", c.username.Valid ? c.username.String : std::string());
    entry.Set("What", c.kind);
    entry.Set("Record", own ? std::string() : std::string(RecordNoun(c.table_name)) + " " + c.record_id);
    entry.Set("Fields", Value(std::move(fields)));
    // Only a known, restorable table qualifies, and only for the three kinds Restore accepts;
    // "created" entries are never offered.
    entry.Set("CanPutBack", may_restore && of != nullptr && of->restorable &&
                                (c.kind == "changed" || c.kind == "deleted" || c.kind == "restored"));
    entries.emplace_back(std::move(entry));
  }
  Map data;
  data.Set("Changes", Value(std::move(entries)));
  data.Set("Table", std::string(table->name));
  data.Set("RecordID", std::string(req.Var("id")));
  // Set before Render starts writing the body.
  w.header().Set("Content-Type", "text/html; charset=utf-8");
  if (Error render = pages_.Render([&w](std::string_view s) { w.Write(s); }, "history/panel.html",
                                   Value::Borrowed(data));
      !render.ok()) {
    WriteError(w, 500, render.message());
  }
}

void HistoryHandler::Restore(http::Request& req, http::ResponseWriter& w) {
  // A partial request on an API path is answered as HTML, not JSON.
  const bool api = IsApiPath(req.path) && !IsPartialRequest(req);
  auto refuse = [&](int status, std::string_view message) {
    if (api) return WriteJSONMessage(w, status, message);
    // Only a partial request's 409 re-renders the panel with the message; other refusals are plain
    // errors.
    if (IsPartialRequest(req) && status == 409) {
      Map data;
      data.Set("Message", std::string(message));
      w.header().Set("Content-Type", "text/html; charset=utf-8");
      Error render = pages_.Render([&w](std::string_view s) { w.Write(s); }, "history/panel.html",
                                   Value::Borrowed(data));
      if (!render.ok()) WriteError(w, 500, render.message());
      return;
    }
    WriteError(w, status, message);
  };
  std::string id(req.Var("change"));
  // The id must be 1 to 19 decimal digits, the length of the largest signed 64-bit number. For
  // example, "12a" or an empty id is refused with 404 before any query.
  if (id.empty() || id.size() > 19 || id.find_first_not_of("0123456789") != std::string::npos) {
    return refuse(404, "No such change.");
  }
  const Context& ctx = req.context();
  auto [change, err] = history_.GetChange(ctx, id);
  if (err == NoRows()) return refuse(404, "No such change.");
  // A database failure is answered as a plain 500 in every mode, the API included.
  if (!err.ok()) return WriteError(w, 500, err.message());
  const RecordedTable* table = FindRecordedTable(change.table_name);
  if (table == nullptr || !table->restorable) {
    return refuse(409, "Changes of this kind of record cannot be put back here.");
  }
  // A deletion is undone by inserting the row again, while a change or restoration is undone by
  // updating it; "created" is refused.
  const bool insert = change.kind == "deleted";
  if (!insert && change.kind != "changed" && change.kind != "restored") {
    return refuse(409, "Only a change or a deletion can be put back.");
  }
  std::vector<PutBackValue> values;
  for (FieldChange& f : ParseChanges(change.changes)) {
    // Only the old side of each field is used, returning the record to its state before the
    // change. For a deletion, that side holds the row's last values.
    values.push_back({std::move(f.field), std::move(f.before)});
  }
  // The writes below are recorded as a restoration, by the same account.
  ActingScope restoring({.account_id = CurrentActing().account_id, .restoring = true});
  // The owner id is passed so that PutBack can report kOwnerGone when the parent record has been
  // deleted.
  auto [outcome, put_err] = history_.PutBack(ctx, *table, change.record_id, change.owner_id, values, insert);
  if (!put_err.ok()) {
    Log("History: putting back change " + id + ": " + put_err.message());
    return WriteWriteError(w, put_err);
  }
  if (outcome != ChangeHistory::PutBackOutcome::kDone) return refuse(409, OutcomeMessage(outcome));
  if (api) {
    std::string body;
    json::Writer out(&body);
    out.BeginObject();
    out.Key("restored");
    out.String(id);
    out.EndObject();
    return WriteJSONText(w, 200, body);
  }
  if (IsPartialRequest(req)) {
    // The page shows the values put back, and the history the restoration.
    w.header().Set("HX-Refresh", "true");
    return WriteHTML(w, "");
  }
  // A full-page request gets the text "Put back." with status 200 through the error page.
  WriteError(w, 200, OutcomeMessage(outcome));
}

}  // namespace kez

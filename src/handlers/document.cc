/*
 * Serves commercial documents as JSON records and the home page's recent-activity table. Create
 * and Update decode one DocumentRequest body and pass it through FillParams. FillParams parses the
 * two fixed-form times and maps optional keys to NULLs or zero. Only then does any statement run,
 * so a bad time is answered 400 before the database is touched. Failures go through LogAndFail:
 * the database's reason is logged and the client gets a fixed text. GetRecentActivity turns each
 * row into a template map for the "recent-activity" fragment.
 */
#include "handlers/document.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/calendar.h"
#include "core/log.h"
#include "handlers/guarded_shapes.h"
#include "handlers/versioned_tables.h"

// The body of a document create or update. The two times arrive as text in
// the form "2024-03-07 14:05:09"; the optional members tell a missing key from
// a given one (an empty text is given).
#define KEZ_DOCUMENT_REQUEST_FIELDS(X)                               \
  X(std::string, type, "Type")                                       \
  X(int32_t, user_id, "UserID")                                      \
  X(int32_t, doc_page_count, "DocPageCount")                         \
  X(std::string, kez_reference, "KEZReference")                      \
  X(std::string, pdf_filename, "PDFFilename")                        \
  X(std::string, pdf_created_at, "PDFCreatedAt")                     \
  X(int32_t, pdf_created_by_user_id, "PDFCreatedByUserID")           \
  X(std::optional<std::string>, shipping_details, "ShippingDetails") \
  X(std::optional<int32_t>, revision, "Revision")                    \
  X(std::optional<std::string>, bill_to, "BillTo")                   \
  X(std::optional<std::string>, ship_to, "ShipTo")                   \
  X(std::string, email_sent_at, "EmailSentAt")                       \
  X(int32_t, email_sent_by_user_id, "EmailSentByUserID")

namespace kez {

// The same field list feeds both macros, so the members and their JSON keys cannot drift apart.
struct DocumentRequest {
  KEZ_RECORD(DocumentRequest, KEZ_DOCUMENT_REQUEST_FIELDS)
};
KEZ_DESCRIBE(DocumentRequest, KEZ_DOCUMENT_REQUEST_FIELDS)

namespace {

constexpr std::string_view kInvalidID = "Invalid document ID";
// Documents shown in the recent-activity table.
constexpr int32_t kRecentDocuments = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, or the table read falls outside it. ParseDocumentTime tests the month
// before it calls here.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads "2024-03-07 14:05:09" as UTC; a fraction of a second may follow the
// seconds ("14:05:09.5"). Every part has its fixed number of digits and must
// be a real date and time of day.
bool ParseDocumentTime(std::string_view s, Timestamp* out) {
  // The one cursor that both lambdas advance; after a successful read it sits just past the
  // seconds.
  size_t i = 0;
  // Reads exactly `digits` characters as a number. It fails when the text runs out first or any of
  // them is not a digit.
  auto number = [&](size_t digits, int* value) {
    if (i + digits > s.size()) return false;
    *value = 0;
    for (size_t end = i + digits; i < end; ++i) {
      if (!IsDigit(s[i])) return false;
      *value = *value * 10 + (s[i] - '0');
    }
    return true;
  };
  // Consumes one character even when it does not match. That is harmless, because a mismatch ends
  // the parse.
  auto separator = [&](char c) { return i < s.size() && s[i++] == c; };

  CivilTime c;
  if (!number(4, &c.year) || !separator('-') || !number(2, &c.month) || !separator('-') ||
      !number(2, &c.day) || !separator(' ') || !number(2, &c.hour) || !separator(':') ||
      !number(2, &c.minute) || !separator(':') || !number(2, &c.second)) {
    return false;
  }
  // A fraction is read only when a digit follows the dot. A lone trailing "." is left unread, and
  // the length test below then refuses the text.
  if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
    // The first fractional digit counts as tenths of a second in nanoseconds: ".5" gives
    // 500,000,000 and ".123" gives 123,000,000. From the tenth digit on, the scale has fallen to
    // 0, so further digits are accepted but add nothing.
    int scale = 100'000'000;
    for (++i; i < s.size() && IsDigit(s[i]); ++i, scale /= 10) c.nanosecond += (s[i] - '0') * scale;
  }
  // `month` is tested before `day`, so DaysInMonth never sees a month outside 1 to 12.
  // "2023-02-29" is refused and "2024-02-29" accepted. A second of 60 is refused.
  if (i != s.size() || c.month < 1 || c.month > 12 || c.day < 1 || c.day > DaysInMonth(c.year, c.month) ||
      c.hour > 23 || c.minute > 59 || c.second > 59) {
    return false;
  }
  *out = Timestamp::FromCivil(c);
  return true;
}

// The members that create and update share. Answers 400 and returns false
// when either time is not in the expected form.
template <class Params>
bool FillParams(const DocumentRequest& body, http::ResponseWriter& w, Params* p) {
  // Both times are required: a missing key leaves an empty text, which fails the parse. The times
  // are parsed straight into `p`, so on failure `p` is partly filled and the caller must drop it.
  if (!ParseDocumentTime(body.pdf_created_at, &p->pdf_created_at)) {
    WriteError(w, 400, "Invalid pdf_created_at format");
    return false;
  }
  if (!ParseDocumentTime(body.email_sent_at, &p->email_sent_at)) {
    WriteError(w, 400, "Invalid email_sent_at format");
    return false;
  }
  // A key that is present, even with empty text, becomes a non-NULL value; only an absent key
  // gives NULL.
  auto nullable = [](const std::optional<std::string>& text) {
    return text ? NullableString{*text, true} : NullableString{};
  };
  p->type = DocumentsType{body.type};
  p->user_id = body.user_id;
  p->doc_page_count = body.doc_page_count;
  p->kez_reference = body.kez_reference;
  p->pdf_filename = body.pdf_filename;
  p->pdf_created_by_user_id = body.pdf_created_by_user_id;
  p->shipping_details = nullable(body.shipping_details);
  // A missing revision is stored as 0.
  p->revision = body.revision.value_or(0);
  p->bill_to = nullable(body.bill_to);
  p->ship_to = nullable(body.ship_to);
  p->email_sent_by_user_id = body.email_sent_by_user_id;
  return true;
}

// The error's text is for the log only: the client gets `message`.
void LogAndFail(http::ResponseWriter& w, int status, std::string_view message, const std::string& log_line) {
  Log(log_line);
  WriteError(w, status, message);
}

// Maps each document type to a badge style for the activity table; any other type gets "is-light".
std::string_view BadgeClass(const DocumentsType& type) {
  if (type == DocumentsType::kQuote) return "is-info";
  if (type == DocumentsType::kInvoice) return "is-success";
  if (type == DocumentsType::kPurchaseOrder) return "is-warning";
  if (type == DocumentsType::kOrderAck) return "is-primary";
  if (type == DocumentsType::kPackingList) return "is-link";
  return "is-light";
}

// "Mar 7, 2024 2:05 PM", in the timestamp's own zone.
std::string ActivityTime(const Timestamp& t) {
  // 12-hour clock: hour 0 becomes 12 AM, hour 12 becomes 12 PM, and hour 14 becomes 2 PM.
  CivilTime c = t.Civil();
  int hour = c.hour % 12 == 0 ? 12 : c.hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %d, %04d %d:%02d %s", std::string(ShortMonthName(c.month)).c_str(),
                c.day, c.year, hour, c.minute, c.hour < 12 ? "AM" : "PM");
  return buf;
}

// One row of the recent-activity table, as its template reads it.
templates::Value ActivityRow(const GetRecentDocumentsRow& d) {
  templates::Map row;
  row.Set("ID", d.id);
  row.Set("Badge", std::string(BadgeClass(d.type)));
  row.Set("Name", d.display_name.Bytes);
  row.Set("Reference", d.kez_reference);
  row.Set("Revision", d.revision);
  // The template shows CreatedBy only when the username is not NULL.
  row.Set("HasCreator", d.created_by_username.Valid);
  row.Set("CreatedBy", d.created_by_username.String);
  row.Set("When", ActivityTime(d.created));
  return templates::Value(std::move(row));
}

}  // namespace

std::unique_ptr<DocumentHandler> NewDocumentHandler(Queries& queries, DBTX& db, const TemplateManager& tmpl,
                                                    PdfOutputDir pdf_output_dir) {
  return std::make_unique<DocumentHandler>(queries, db, tmpl, std::move(pdf_output_dir));
}

// List, Get, Create and Update run under the background context: a statement
// that has begun is finished even when nobody waits for the answer.

void DocumentHandler::List(http::Request& req, http::ResponseWriter& w) {
  // Pages of 20 by default. A limit below 1 falls back to 20, and a negative offset becomes 0.
  Paging p = ReadPaging(req, 20);
  if (p.limit < 1) p.limit = 20;
  if (p.offset < 0) p.offset = 0;
  std::string type = http::QueryValue(req, "type");
  // An empty or absent `type` lists every kind; any other text is passed on as a type without
  // being checked here.
  auto [documents, err] = type.empty() ? queries_.ListDocuments(Context::Background(), {p.limit, p.offset})
                                       : queries_.ListDocumentsByType(
                                             Context::Background(), {DocumentsType{type}, p.limit, p.offset});
  if (!err.ok()) {
    return LogAndFail(w, 500, "Failed to fetch documents", "Error fetching documents: " + err.message());
  }
  WriteJSON(w, 200, documents);
}

void DocumentHandler::Get(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidID);
  auto [document, err] = queries_.GetDocument(Context::Background(), *id);
  // A failed read is answered as a missing document; the log tells them apart.
  if (!err.ok()) {
    return LogAndFail(w, 404, "Document not found",
                      "Error fetching document " + std::to_string(*id) + ": " + err.message());
  }
  // The ETag is derived from the record being answered and set before the body is written.
  SetETag(w, document);
  WriteJSON(w, 200, document);
}

void DocumentHandler::Create(http::Request& req, http::ResponseWriter& w) {
  DocumentRequest body;
  if (!json::Decode(req.body, &body, req.context()).ok()) return WriteError(w, 400, "Invalid JSON");
  // The required fields are checked in this order, and the first one missing is the one named. A
  // user id of 0 counts as missing.
  if (body.type.empty()) return WriteError(w, 400, "Type is required");
  if (body.user_id == 0) return WriteError(w, 400, "User ID is required");
  if (body.kez_reference.empty()) return WriteError(w, 400, "KEZ Reference is required");
  CreateDocumentParams params;
  if (!FillParams(body, w, &params)) return;
  // The creation time is taken from the server clock, never from the body.
  params.created = Timestamp::Now();
  auto [result, err] = queries_.CreateDocument(Context::Background(), params);
  if (!err.ok()) {
    return LogAndFail(w, 500, "Failed to create document", "Error creating document: " + err.message());
  }
  json::Object reply;
  reply.SetInt("id", result.InsertID).SetString("message", "Document created successfully");
  // Answers 201 with the new id and a fixed message.
  WriteJSONText(w, 201, reply.ToJson());
}

// Unlike Create, no field is required here beyond the two times, so missing keys overwrite columns
// with empty texts, zeros or NULLs.
void DocumentHandler::Update(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidID);
  DocumentRequest body;
  if (!json::Decode(req.body, &body, req.context()).ok()) return WriteError(w, 400, "Invalid JSON");
  UpdateDocumentParams params;
  // The body is fully checked before SaveGuarded runs, so a malformed request never reaches the
  // database.
  if (!FillParams(body, w, &params)) return;
  params.id = *id;
  // The update itself runs to its end even when the client leaves.
  GuardedResult r = SaveGuarded(req, w, queries_, kDocumentRow, *id, [&](const Queries& q, const Context&) {
    return q.UpdateDocument(Context::Background(), params);
  });
  // SaveGuarded has already written its own answer, so nothing more may be written.
  if (r.answered) return;
  if (Error err = r.error; !err.ok()) {
    return LogAndFail(w, 500, "Failed to update document",
                      "Error updating document " + std::to_string(*id) + ": " + err.message());
  }
  WriteJSONText(w, 200, json::Object().SetString("message", "Document updated successfully").ToJson());
}

void DocumentHandler::Archive(http::Request&, http::ResponseWriter& w) {
  WriteError(w, 501, "Archive functionality not yet implemented");
}

void DocumentHandler::Unarchive(http::Request&, http::ResponseWriter& w) {
  WriteError(w, 501, "Unarchive functionality not yet implemented");
}

void DocumentHandler::Search(http::Request&, http::ResponseWriter& w) {
  WriteError(w, 501, "Search functionality not yet implemented");
}

void DocumentHandler::GetRecentActivity(http::Request& req, http::ResponseWriter& w) {
  // Unlike the JSON methods, this read runs under the request's own context.
  const Context& ctx = req.context();
  auto [documents, err] = queries_.GetRecentDocuments(ctx, kRecentDocuments);
  if (!err.ok()) {
    return LogAndFail(w, 500, "Failed to fetch recent activity",
                      "Error fetching recent activity: " + err.message());
  }
  std::vector<templates::Value> rows;
  rows.reserve(documents.size());
  for (const GetRecentDocumentsRow& d : documents) rows.push_back(ActivityRow(d));
  // Renders the rows in the order the query returns them.
  WriteFragment(w, tmpl_, "recent-activity", templates::Value(std::move(rows)));
}

}  // namespace kez

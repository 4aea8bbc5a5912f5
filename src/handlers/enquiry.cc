/*
 * Implements the JSON enquiry handlers. Each request body is declared from the shared field list,
 * decoded, copied into the statement's parameters and written through Queries. Create, update and
 * status change then read the enquiry back with GetEnquiry and answer it. Update and delete go
 * through the guarded shapes, so a request that names a version of the enquiry row is checked
 * against it first. Lists and search page through kEnquiryPageSize rows from an offset computed
 * from `page`.
 */
#include "handlers/enquiry.h"

#include <limits>

#include "handlers/guarded_shapes.h"
#include "handlers/versioned_tables.h"

// The request bodies: the enquiry's own fields, without the ones the server
// sets (id, creation time, counters, archive flag).
#define KEZ_UPDATE_ENQUIRY_REQUEST_FIELDS(X) KEZ_ENQUIRY_BODY(X) X(kez::NullableTime, submitted, "Submitted")
// The status change carries only the new status id; the enquiry's id comes from the path.
#define KEZ_ENQUIRY_STATUS_REQUEST_FIELDS(X) X(int32_t, status_id, "StatusID")

namespace kez {

// Create takes exactly the body fields; only the update also accepts `Submitted`, so a client can
// set or clear it there.
struct CreateEnquiryRequest {
  KEZ_RECORD(CreateEnquiryRequest, KEZ_ENQUIRY_BODY)
};
struct UpdateEnquiryRequest {
  KEZ_RECORD(UpdateEnquiryRequest, KEZ_UPDATE_ENQUIRY_REQUEST_FIELDS)
};
struct EnquiryStatusRequest {
  KEZ_RECORD(EnquiryStatusRequest, KEZ_ENQUIRY_STATUS_REQUEST_FIELDS)
};
// Each description expands the same field list as the struct's KEZ_RECORD, so the members and
// their described names cannot drift apart.
KEZ_DESCRIBE(CreateEnquiryRequest, KEZ_ENQUIRY_BODY)
KEZ_DESCRIBE(UpdateEnquiryRequest, KEZ_UPDATE_ENQUIRY_REQUEST_FIELDS)
KEZ_DESCRIBE(EnquiryStatusRequest, KEZ_ENQUIRY_STATUS_REQUEST_FIELDS)

namespace {

// The 400 and 404 texts passed to the shared shapes.
constexpr RecordTexts kTexts{"Invalid enquiry ID", "Enquiry not found"};

// Copies the fields the request and the statement's parameters share.
template <class From, class To>
void CopyBody(const From& from, To* to) {
// Expands to one assignment per body field, so both types need members of those names. Fields
// outside the body (id, created, archived, submitted) are left for the caller to set.
#define KEZ_COPY_FIELD(type, member, name) to->member = from.member;
  KEZ_ENQUIRY_BODY(KEZ_COPY_FIELD)
#undef KEZ_COPY_FIELD
}

// The product is formed in 64 bits so a huge page cannot overflow. For example, page 3 gives 150 ×
// 2 = 300, while page 2147483647 gives about 3.2 × 10^11, which is clamped to INT32_MAX.
// ReadEnquiryPage keeps `page` at 1 or more, so the offset is never negative.
int32_t PageOffset(int32_t page) {
  int64_t offset = int64_t{kEnquiryPageSize} * (page - 1);
  return offset > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(offset);
}

}  // namespace

std::unique_ptr<EnquiryHandler> NewEnquiryHandler(Queries& queries) {
  return std::make_unique<EnquiryHandler>(queries);
}

int32_t ReadEnquiryPage(const http::Request& req) {
  auto page = ParseInt32Saturating(http::QueryValue(req, "page"));
  return page && *page > 0 ? *page : 1;
}

void EnquiryHandler::List(http::Request& req, http::ResponseWriter& w) {
  int32_t offset = PageOffset(ReadEnquiryPage(req));
  const Context& ctx = req.context();
  // Only the exact text "true" selects the archived list; any other value gives the live one.
  if (http::QueryValue(req, "archived") == "true") {
    auto [rows, err] = queries_.ListArchivedEnquiries(ctx, {kEnquiryPageSize, offset});
    if (!err.ok()) return WriteError(w, 500, err.message());
    return WriteJSON(w, 200, rows);
  }
  auto [rows, err] = queries_.ListEnquiries(ctx, {kEnquiryPageSize, offset});
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, rows);
}

void EnquiryHandler::Get(http::Request& req, http::ResponseWriter& w) {
  // The reply is the enquiry joined with its names; the ETag is its own row's.
  ServeGet(req, w, kTexts, [&](const Context& ctx, int32_t id) {
    auto result = queries_.GetEnquiry(ctx, id);
    // The ETag is set only after a successful read, and before ServeGet writes the body, since
    // headers must come first.
    if (result.error.ok()) SetETag(w, queries_, ctx, kEnquiryRow, id);
    return result;
  });
}

void EnquiryHandler::AnswerReadBack(const Context& ctx, int32_t id, int status, http::ResponseWriter& w) {
  auto [enquiry, err] = queries_.GetEnquiry(ctx, id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, status, enquiry);
}

void EnquiryHandler::Create(http::Request& req, http::ResponseWriter& w) {
  CreateEnquiryRequest body;
  if (!json::Decode(req.body, &body, req.context()).ok()) return WriteError(w, 400, "Invalid JSON");
  CreateEnquiryParams params;
  // The creation time and the archive flag are set by the server; the request cannot supply them.
  params.created = Timestamp::Now();
  CopyBody(body, &params);
  params.archived = 0;
  const Context& ctx = req.context();
  auto [result, err] = queries_.CreateEnquiry(ctx, params);
  if (!err.ok()) return WriteWriteError(w, err);
  // The new id is narrowed to int32 for the read-back, and the reply is the stored enquiry with
  // 201.
  AnswerReadBack(ctx, static_cast<int32_t>(result.InsertID), 201, w);
}

void EnquiryHandler::Update(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kTexts.invalid_id);
  UpdateEnquiryRequest body;
  if (!json::Decode(req.body, &body, req.context()).ok()) return WriteError(w, 400, "Invalid JSON");
  UpdateEnquiryParams params;
  CopyBody(body, &params);
  // Copied separately because CopyBody covers only the shared body fields.
  params.submitted = body.submitted;
  params.id = *id;
  GuardedResult r =
      SaveGuarded(req, w, queries_, kEnquiryRow, *id,
                  [&](const Queries& q, const Context& ctx) { return q.UpdateEnquiry(ctx, params); });
  // The guard has already written an answer, for example a version conflict, so nothing more may
  // be written.
  if (r.answered) return;
  if (!r.error.ok()) return WriteWriteError(w, r.error);
  AnswerReadBack(req.context(), *id, 200, w);
}

void EnquiryHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  // Delete only archives the row, under the version check, and Undelete below restores it.
  ServeGuardedByID(
      req, w, kTexts, queries_, kEnquiryRow,
      [](const Queries& q, const Context& ctx, int32_t id) { return q.ArchiveEnquiry(ctx, id); });
}

void EnquiryHandler::Undelete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts,
            [&](const Context& ctx, int32_t id) { return queries_.UnarchiveEnquiry(ctx, id); });
}

void EnquiryHandler::UpdateStatus(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kTexts.invalid_id);
  EnquiryStatusRequest body;
  if (!json::Decode(req.body, &body, req.context()).ok()) return WriteError(w, 400, "Invalid JSON");
  const Context& ctx = req.context();
  if (Error err = queries_.UpdateEnquiryStatus(ctx, {body.status_id, *id}); !err.ok()) {
    return WriteError(w, 500, err.message());
  }
  AnswerReadBack(ctx, *id, 200, w);
}

void EnquiryHandler::MarkSubmitted(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts, [&](const Context& ctx, int32_t id) {
    // Each call stamps the current time, so a repeated call moves the submitted time forward.
    return queries_.MarkEnquirySubmitted(ctx, {NullableTime{Timestamp::Now(), true}, id});
  });
}

void EnquiryHandler::Search(http::Request& req, http::ResponseWriter& w) {
  std::string q = http::QueryValue(req, "q");
  // An empty term is a plain list, which still honours `page` and `archived`.
  if (q.empty()) return List(req, w);
  int32_t offset = PageOffset(ReadEnquiryPage(req));
  const Context& ctx = req.context();
  // The one term fills all three of the statement's search parameters.
  auto [rows, err] = queries_.SearchEnquiries(ctx, {q, q, q, kEnquiryPageSize, offset});
  if (!err.ok()) return WriteError(w, 500, err.message());
  WriteJSON(w, 200, rows);
}

}  // namespace kez

// The statements on enquiries: their texts, exactly as sent, and the operations
// of Queries that run them.
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/runner.h"

namespace kez {
namespace {

// Seventeen placeholders are bound positionally from CreateEnquiryParams. submitted and the email,
// invoice, job and quote counts are not in the column list, so the table's defaults apply to them.
constexpr std::string_view kCreateEnquiry = R"sql(-- name: CreateEnquiry :execresult
INSERT INTO enquiries (
    created, title, user_id, customer_id, contact_id, contact_user_id,
    state_id, country_id, principle_id, status_id, comments,
    principle_code, gst, billing_address_id, shipping_address_id,
    posted, archived
) VALUES (
    ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?
)
)sql";

// Every lookup table is LEFT JOINed, so an enquiry whose customer, contact, status, principle,
// state or country id is NULL or points at no row still returns, with those name columns NULL. The
// contact's details come from users through contact_user_id, not through contact_id. Of the
// enquiry reads here, only this one joins states and countries.
constexpr std::string_view kGetEnquiry = R"sql(-- name: GetEnquiry :one
SELECT e.id, e.created, e.submitted, e.title, e.user_id, e.customer_id, e.contact_id, e.contact_user_id, e.state_id, e.country_id, e.principle_id, e.status_id, e.comments, e.principle_code, e.gst, e.billing_address_id, e.shipping_address_id, e.posted, e.email_count, e.invoice_count, e.job_count, e.quote_count, e.archived, 
       u.first_name as user_first_name, 
       u.last_name as user_last_name,
       c.name as customer_name,
       contact.first_name as contact_first_name,
       contact.last_name as contact_last_name,
       contact.email as contact_email,
       contact.mobile as contact_mobile,
       contact.direct_phone as contact_direct_phone,
       contact.phone as contact_phone,
       contact.phone_extension as contact_phone_extension,
       s.name as status_name,
       p.name as principle_name,
       p.short_name as principle_short_name,
       st.name as state_name,
       st.shortform as state_shortform,
       co.name as country_name
FROM enquiries e
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
LEFT JOIN states st ON e.state_id = st.id
LEFT JOIN countries co ON e.country_id = co.id
WHERE e.id = ?
)sql";

// The three lists below pick the page's ids first (from the (archived, id)
// index, or with only the joins the search names) and join the other tables
// for those rows alone; joining every row only for OFFSET to throw it away
// made a deep page cost ten times page one. Their rows and order are the
// plain single-join form's: tests/db/statements/deep_pages_test.cc holds
// that form and compares the two over an office with ties.
constexpr std::string_view kListEnquiries = R"sql(-- name: ListEnquiries :many
SELECT e.id, e.created, e.submitted, e.title, e.user_id, e.customer_id, e.contact_id, e.contact_user_id, e.state_id, e.country_id, e.principle_id, e.status_id, e.comments, e.principle_code, e.gst, e.billing_address_id, e.shipping_address_id, e.posted, e.email_count, e.invoice_count, e.job_count, e.quote_count, e.archived, 
       u.first_name as user_first_name, 
       u.last_name as user_last_name,
       c.name as customer_name,
       contact.first_name as contact_first_name,
       contact.last_name as contact_last_name,
       contact.email as contact_email,
       contact.mobile as contact_mobile,
       contact.direct_phone as contact_direct_phone,
       contact.phone as contact_phone,
       contact.phone_extension as contact_phone_extension,
       s.name as status_name,
       p.name as principle_name,
       p.short_name as principle_short_name
FROM (SELECT id FROM enquiries WHERE archived = 0 ORDER BY id DESC LIMIT ? OFFSET ?) page
JOIN enquiries e ON e.id = page.id
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
ORDER BY e.id DESC
)sql";

// Differs from ListEnquiries in two ways: it filters on archived = 1, and it selects a narrower
// contact block, without the email and phone columns. It uses the same two-step page: ids first,
// then the joins.
constexpr std::string_view kListArchivedEnquiries = R"sql(-- name: ListArchivedEnquiries :many
SELECT e.id, e.created, e.submitted, e.title, e.user_id, e.customer_id, e.contact_id, e.contact_user_id, e.state_id, e.country_id, e.principle_id, e.status_id, e.comments, e.principle_code, e.gst, e.billing_address_id, e.shipping_address_id, e.posted, e.email_count, e.invoice_count, e.job_count, e.quote_count, e.archived, 
       u.first_name as user_first_name, 
       u.last_name as user_last_name,
       c.name as customer_name,
       contact.first_name as contact_first_name,
       contact.last_name as contact_last_name,
       s.name as status_name,
       p.name as principle_name,
       p.short_name as principle_short_name
FROM (SELECT id FROM enquiries WHERE archived = 1 ORDER BY id DESC LIMIT ? OFFSET ?) page
JOIN enquiries e ON e.id = page.id
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
ORDER BY e.id DESC
)sql";

// The inner query joins only customers and contact users, the two tables the search tests. The
// outer query joins all five lookups for the page's ids alone. A % or _ in the text acts as a
// wildcard, because the text goes into the pattern unchanged. If a contact's first or last name is
// NULL, CONCAT yields NULL and that arm cannot match.
constexpr std::string_view kSearchEnquiries = R"sql(-- name: SearchEnquiries :many
SELECT e.id, e.created, e.submitted, e.title, e.user_id, e.customer_id, e.contact_id, e.contact_user_id, e.state_id, e.country_id, e.principle_id, e.status_id, e.comments, e.principle_code, e.gst, e.billing_address_id, e.shipping_address_id, e.posted, e.email_count, e.invoice_count, e.job_count, e.quote_count, e.archived, 
       u.first_name as user_first_name, 
       u.last_name as user_last_name,
       c.name as customer_name,
       contact.first_name as contact_first_name,
       contact.last_name as contact_last_name,
       s.name as status_name,
       p.name as principle_name,
       p.short_name as principle_short_name
FROM (SELECT e.id
      FROM enquiries e
      LEFT JOIN customers c ON e.customer_id = c.id
      LEFT JOIN users contact ON e.contact_user_id = contact.id
      WHERE e.archived = 0
      AND (
          e.title LIKE CONCAT('%', ?, '%') OR
          c.name LIKE CONCAT('%', ?, '%') OR
          CONCAT(contact.first_name, ' ', contact.last_name) LIKE CONCAT('%', ?, '%')
      )
      ORDER BY e.id DESC
      LIMIT ? OFFSET ?) page
JOIN enquiries e ON e.id = page.id
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
ORDER BY e.id DESC
)sql";

// Sixteen values and then the id are bound from UpdateEnquiryParams in this order. created and
// archived are never touched here; archiving goes through ArchiveEnquiry and UnarchiveEnquiry.
// submitted is overwritten too, so passing NULL clears it.
constexpr std::string_view kUpdateEnquiry = R"sql(-- name: UpdateEnquiry :exec
UPDATE enquiries 
SET title = ?, user_id = ?, customer_id = ?, contact_id = ?, contact_user_id = ?,
    state_id = ?, country_id = ?, principle_id = ?, status_id = ?, comments = ?,
    principle_code = ?, gst = ?, billing_address_id = ?, shipping_address_id = ?,
    posted = ?, submitted = ?
WHERE id = ?
)sql";

// Changes only status_id. The params bind the status first and the id second.
constexpr std::string_view kUpdateEnquiryStatus = R"sql(-- name: UpdateEnquiryStatus :exec
UPDATE enquiries SET status_id = ? WHERE id = ?
)sql";

// Sets only submitted and leaves every other column as it is, unlike UpdateEnquiry, which rewrites
// them all.
constexpr std::string_view kMarkEnquirySubmitted = R"sql(-- name: MarkEnquirySubmitted :exec
UPDATE enquiries SET submitted = ? WHERE id = ?
)sql";

// Moves the enquiry from ListEnquiries and the search, which both read archived = 0, to
// ListArchivedEnquiries. Running it twice leaves the same state.
constexpr std::string_view kArchiveEnquiry = R"sql(-- name: ArchiveEnquiry :exec
UPDATE enquiries SET archived = 1 WHERE id = ?
)sql";

// Brings the enquiry back into ListEnquiries and SearchEnquiries. Running it on an active enquiry
// changes nothing.
constexpr std::string_view kUnarchiveEnquiry = R"sql(-- name: UnarchiveEnquiry :exec
UPDATE enquiries SET archived = 0 WHERE id = ?
)sql";

}  // namespace

// Returns the driver's ExecResult for the insert, unlike the updates below, which return only an
// Error.
Result<ExecResult> Queries::CreateEnquiry(const Context& ctx, const CreateEnquiryParams& arg) const {
  return runner::ExecResultOf(*db_, ctx, kCreateEnquiry, runner::RefsOf(arg));
}

Result<GetEnquiryRow> Queries::GetEnquiry(const Context& ctx, int32_t id) const {
  return runner::One<GetEnquiryRow>(*db_, ctx, kGetEnquiry, runner::Args(id));
}

// The subquery's LIMIT and OFFSET are the statement's only placeholders, so the params bind limit
// then offset. The outer ORDER BY e.id DESC is repeated because the join does not keep the
// subquery's order. E.g. limit 50 and offset 100 pick the 101st to 150th ids from the newest, then
// join only those 50 rows.
Result<std::vector<ListEnquiriesRow>> Queries::ListEnquiries(const Context& ctx,
                                                             const ListEnquiriesParams& arg) const {
  return runner::Many<ListEnquiriesRow>(*db_, ctx, kListEnquiries, runner::RefsOf(arg));
}

// Same two-step paging as ListEnquiries, over archived = 1, with limit then offset.
Result<std::vector<ListArchivedEnquiriesRow>> Queries::ListArchivedEnquiries(
    const Context& ctx, const ListArchivedEnquiriesParams& arg) const {
  return runner::Many<ListArchivedEnquiriesRow>(*db_, ctx, kListArchivedEnquiries, runner::RefsOf(arg));
}

// Binds the search text three times, once for each arm of the OR, and then limit and offset.
// ListCounts::CountSearchEnquiries repeats the same joins and conditions, so its total matches
// these pages.
Result<std::vector<SearchEnquiriesRow>> Queries::SearchEnquiries(const Context& ctx,
                                                                 const SearchEnquiriesParams& arg) const {
  return runner::Many<SearchEnquiriesRow>(*db_, ctx, kSearchEnquiries, runner::RefsOf(arg));
}

Error Queries::UpdateEnquiry(const Context& ctx, const UpdateEnquiryParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateEnquiry, runner::RefsOf(arg));
}

Error Queries::UpdateEnquiryStatus(const Context& ctx, const UpdateEnquiryStatusParams& arg) const {
  return runner::Exec(*db_, ctx, kUpdateEnquiryStatus, runner::RefsOf(arg));
}

Error Queries::MarkEnquirySubmitted(const Context& ctx, const MarkEnquirySubmittedParams& arg) const {
  return runner::Exec(*db_, ctx, kMarkEnquirySubmitted, runner::RefsOf(arg));
}

Error Queries::ArchiveEnquiry(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kArchiveEnquiry, runner::Args(id));
}

Error Queries::UnarchiveEnquiry(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kUnarchiveEnquiry, runner::Args(id));
}

}  // namespace kez

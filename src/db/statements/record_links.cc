/*
 * Holds the SQL texts behind RecordLinks and runs each through the shared runner on the handle the
 * object was built with. Lists go through runner::Many into existing record types, and the one
 * change goes through runner::Exec. The customer enquiry list reads its joined columns into
 * ListEnquiriesRow, while both category lists read into NamedRow, whose field description is
 * registered here. No method keeps state between calls.
 */
#include "db/statements/record_links.h"

#include <string_view>

#include "db/statements/runner.h"

namespace kez {
namespace {

constexpr std::string_view kListCustomerEnquiries = R"sql(-- name: ListCustomerEnquiries :many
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
FROM enquiries e
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
WHERE e.customer_id = ?
ORDER BY e.created DESC, e.id DESC
LIMIT ?
)sql";

// Only rows with archived = 0 qualify, so archived attachments never appear here.
constexpr std::string_view kListPrincipleAttachments = R"sql(-- name: ListPrincipleAttachments :many
SELECT id, principle_id, created, modified, name, filename, file, type, size, description, archived FROM attachments
WHERE principle_id = ? AND archived = 0
ORDER BY created DESC
)sql";

// Only archived rows are listed, most recently modified first, with id DESC settling rows that
// share a modified time.
constexpr std::string_view kListPrincipleArchivedAttachments =
    R"sql(-- name: ListPrincipleArchivedAttachments :many
SELECT id, principle_id, created, modified, name, filename, file, type, size, description, archived FROM attachments
WHERE principle_id = ? AND archived = 1
ORDER BY modified DESC, id DESC
)sql";

// Sets archived back to 0 and stamps modified with the database clock, so a restored attachment
// leaves the archived list and shows among the principle's current attachments.
constexpr std::string_view kRestoreAttachment = R"sql(UPDATE attachments
SET archived = 0,
    modified = NOW()
WHERE id = ?
)sql";

// This statement has no placeholders, so it is run with an empty argument list.
constexpr std::string_view kListCustomerCategories = R"sql(-- name: ListCustomerCategories :many
SELECT id, name FROM customer_categories ORDER BY name
)sql";

constexpr std::string_view kListProductCategories = R"sql(-- name: ListProductCategories :many
SELECT id, name FROM product_categories ORDER BY name
)sql";

}  // namespace

// Expands the same field list that the header's KEZ_RECORD uses, so the two stay in step. Each
// category statement selects id then name to match it.
KEZ_DESCRIBE(NamedRow, KEZ_NAMED_ROW_FIELDS)

Result<std::vector<ListEnquiriesRow>> RecordLinks::ListCustomerEnquiries(const Context& ctx,
                                                                         int32_t customer_id,
                                                                         int32_t limit) const {
  // The argument order must match the placeholders: customer_id first, limit second.
  return runner::Many<ListEnquiriesRow>(*db_, ctx, kListCustomerEnquiries, runner::Args(customer_id, limit));
}

Result<std::vector<Attachment>> RecordLinks::ListPrincipleAttachments(const Context& ctx,
                                                                      int32_t principle_id) const {
  return runner::Many<Attachment>(*db_, ctx, kListPrincipleAttachments, runner::Args(principle_id));
}

Result<std::vector<Attachment>> RecordLinks::ListPrincipleArchivedAttachments(const Context& ctx,
                                                                              int32_t principle_id) const {
  return runner::Many<Attachment>(*db_, ctx, kListPrincipleArchivedAttachments, runner::Args(principle_id));
}

Error RecordLinks::RestoreAttachment(const Context& ctx, int32_t id) const {
  return runner::Exec(*db_, ctx, kRestoreAttachment, runner::Args(id));
}

Result<std::vector<NamedRow>> RecordLinks::ListCustomerCategories(const Context& ctx) const {
  // The braces pass no arguments, since the statement has no placeholders.
  return runner::Many<NamedRow>(*db_, ctx, kListCustomerCategories, {});
}

Result<std::vector<NamedRow>> RecordLinks::ListProductCategories(const Context& ctx) const {
  return runner::Many<NamedRow>(*db_, ctx, kListProductCategories, {});
}

}  // namespace kez

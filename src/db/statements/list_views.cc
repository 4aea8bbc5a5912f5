#include "db/statements/list_views.h"

#include <array>
#include <utility>

#include "db/statements/list_counts.h"
#include "db/statements/runner.h"

namespace kez {

const std::string_view kEnquiryViewJoins = R"sql(LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
)sql";

const std::string_view kDocumentViewJoins = R"sql(LEFT JOIN users u ON d.user_id = u.id
LEFT JOIN document_sales ds ON ds.document_id = d.id
LEFT JOIN customers c ON c.id = ds.customer_id
LEFT JOIN enquiries e ON e.id = ds.enquiry_id
)sql";

namespace {

// The columns of the enquiry list's rows (ListArchivedEnquiriesRow), in its order.
constexpr std::string_view kEnquiryViewSelect = R"sql(-- name: EnquiryView :many
SELECT e.id, e.created, e.submitted, e.title, e.user_id, e.customer_id, e.contact_id, e.contact_user_id, e.state_id, e.country_id, e.principle_id, e.status_id, e.comments, e.principle_code, e.gst, e.billing_address_id, e.shipping_address_id, e.posted, e.email_count, e.invoice_count, e.job_count, e.quote_count, e.archived,
       u.first_name AS user_first_name,
       u.last_name AS user_last_name,
       c.name AS customer_name,
       contact.first_name AS contact_first_name,
       contact.last_name AS contact_last_name,
       s.name AS status_name,
       p.name AS principle_name,
       p.short_name AS principle_short_name
)sql";

// Sorting by customer walks the customers in name order (their name index)
// and each one's enquiries through enquiries (customer_id, archived, id),
// instead of joining and sorting every enquiry: a deep page then costs an
// index walk. An enquiry whose customer is missing has no place in that
// order and is left out of it.
constexpr std::string_view kEnquiryByCustomerFrom = R"sql(FROM customers c
STRAIGHT_JOIN enquiries e ON e.customer_id = c.id
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
)sql";

// The newest file of pdf_files names the document's PDF; a name kept on the
// document itself wins.
constexpr std::string_view kDocumentViewSelect = R"sql(-- name: DocumentView :many
SELECT d.id, d.type, d.created, d.kez_reference, d.revision,
       u.first_name AS user_first_name,
       u.last_name AS user_last_name,
       c.id AS customer_id,
       c.name AS customer_name,
       e.id AS enquiry_id,
       e.title AS enquiry_title,
       COALESCE(NULLIF(d.pdf_filename, ''),
                (SELECT pf.file_name FROM pdf_files pf WHERE pf.document_id = d.id
                 ORDER BY pf.created DESC LIMIT 1)) AS pdf_file
)sql";

// The count of the rows that `from` (its FROM, joins and WHERE) names. When
// the conditions look for a part of a word in the rows' text, no index
// serves them and every row is read: the count then stops after
// kCountBound + 1 rows.
std::string CountQuery(std::string_view name, const std::string& from, bool reads_text) {
  std::string head = "-- name: " + std::string(name) + " :one\nSELECT COUNT(*)\n";
  if (!reads_text) return head + from;
  return head + "FROM (SELECT 1\n" + from + "LIMIT " + std::to_string(kCountBound + 1) + ") found\n";
}

struct SortColumn {
  std::string_view key;
  std::string_view columns;  // each followed by the direction
};

constexpr std::array<SortColumn, 6> kEnquirySorts{{{"created", "e.created"},
                                                   {"title", "e.title"},
                                                   {"customer", "c.name"},
                                                   {"principle", "COALESCE(p.short_name, p.name)"},
                                                   {"status", "s.name"},
                                                   {"assigned", "u.first_name|u.last_name"}}};

constexpr std::array<SortColumn, 6> kDocumentSorts{{{"number", "d.id"},
                                                    {"type", "d.type"},
                                                    {"reference", "d.kez_reference"},
                                                    {"created", "d.created"},
                                                    {"customer", "c.name"},
                                                    {"enquiry", "e.title"}}};

// "ORDER BY a DESC, b DESC, <tie> DESC": the tie-breaking id keeps pages
// from sharing or skipping rows when many rows have the same value.
template <size_t N>
std::string OrderBy(const std::array<SortColumn, N>& sorts, std::string_view key, bool descending,
                    std::string_view tie, std::string_view fallback) {
  const std::string_view dir = descending ? " DESC" : " ASC";
  for (const SortColumn& s : sorts) {
    if (s.key != key) continue;
    std::string out = "ORDER BY ";
    std::string_view rest = s.columns;
    while (!rest.empty()) {
      size_t bar = rest.find('|');
      out.append(rest.substr(0, bar)).append(dir).append(", ");
      rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    }
    return out.append(tie).append(dir).append("\n");
  }
  return std::string(fallback);
}

void AddDates(std::string_view column, const std::string& from, const std::string& to, ViewCondition* out) {
  if (!from.empty()) {
    out->Add(std::string(column) + " >= ?");
    out->BindText(from);
  }
  if (!to.empty()) {
    out->Add(std::string(column) + " < DATE_ADD(?, INTERVAL 1 DAY)");
    out->BindText(to);
  }
}

}  // namespace

bool CountIsBounded(const EnquiryView& view) { return !view.search.empty() || !view.customer.empty(); }

bool CountIsBounded(const DocumentView& view) { return !view.search.empty() || !view.customer.empty(); }

void ViewCondition::Add(std::string_view sql_condition) {
  where.append(where.empty() ? "WHERE " : "AND ").append(sql_condition).append("\n");
}

void ViewCondition::BindText(std::string value) { args.push_back(Ref(texts.emplace_back(std::move(value)))); }

void ViewCondition::BindNumber(int32_t value) { args.push_back(Ref(numbers.emplace_back(value))); }

void EnquiryCondition(const EnquiryView& view, ViewCondition* out) {
  out->Add("e.archived = ?");
  out->BindNumber(view.archived ? 1 : 0);
  if (!view.search.empty()) {
    out->Add(
        "(e.title LIKE CONCAT('%', ?, '%') OR c.name LIKE CONCAT('%', ?, '%') OR "
        "CONCAT(contact.first_name, ' ', contact.last_name) LIKE CONCAT('%', ?, '%'))");
    for (int i = 0; i < 3; ++i) out->BindText(view.search);
  }
  if (!view.customer.empty()) {
    out->Add("c.name LIKE CONCAT('%', ?, '%')");
    out->BindText(view.customer);
  }
  const std::array<std::pair<std::string_view, int32_t>, 3> ids{{{"e.status_id = ?", view.status_id},
                                                                 {"e.principle_id = ?", view.principle_id},
                                                                 {"e.user_id = ?", view.user_id}}};
  for (const auto& [condition, id] : ids) {
    if (id == 0) continue;
    out->Add(condition);
    out->BindNumber(id);
  }
  AddDates("e.created", view.from, view.to, out);
  out->order = OrderBy(kEnquirySorts, view.sort, view.descending, "e.id", "ORDER BY e.id DESC\n");
  if (view.sort == "customer") {
    // Within a customer the index gives its enquiries by id, either way.
    const std::string dir = view.descending ? " DESC" : " ASC";
    out->page_from = kEnquiryByCustomerFrom;
    out->page_order = "ORDER BY c.name" + dir + ", c.id" + dir + "\n";
    out->order = "ORDER BY c.name" + dir + ", c.id" + dir + ", e.id ASC\n";
  } else if (!view.customer.empty()) {
    // A part of a name is looked for once per customer, not once per enquiry.
    out->page_from = kEnquiryByCustomerFrom;
  }
}

void DocumentCondition(const DocumentView& view, ViewCondition* out) {
  if (!view.type.empty()) {
    out->Add("d.type = ?");
    out->BindText(view.type);
  }
  if (!view.search.empty()) {
    out->Add(
        "(d.kez_reference LIKE CONCAT('%', ?, '%') OR c.name LIKE CONCAT('%', ?, '%') OR "
        "e.title LIKE CONCAT('%', ?, '%'))");
    for (int i = 0; i < 3; ++i) out->BindText(view.search);
  }
  if (!view.customer.empty()) {
    out->Add("c.name LIKE CONCAT('%', ?, '%')");
    out->BindText(view.customer);
  }
  AddDates("d.created", view.from, view.to, out);
  out->order =
      OrderBy(kDocumentSorts, view.sort, view.descending, "d.id", "ORDER BY d.created DESC, d.id DESC\n");
}

Result<std::vector<ListArchivedEnquiriesRow>> ListViews::Enquiries(const Context& ctx,
                                                                   const EnquiryView& view, int32_t limit,
                                                                   int32_t offset) const {
  ViewCondition c;
  EnquiryCondition(view, &c);
  c.BindNumber(limit);
  c.BindNumber(offset);
  // The page's ids first, sorted with no more than the joins the conditions
  // and the sort name (the others are eliminated), then its rows in full.
  std::string from =
      c.page_from.empty() ? "FROM enquiries e\n" + std::string(kEnquiryViewJoins) : c.page_from;
  std::string query = std::string(kEnquiryViewSelect) + "FROM (SELECT e.id\n" + from + c.where +
                      (c.page_order.empty() ? c.order : c.page_order) +
                      "LIMIT ? OFFSET ?) page\nJOIN enquiries e ON e.id = page.id\n" +
                      std::string(kEnquiryViewJoins) + c.order;
  return runner::Many<ListArchivedEnquiriesRow>(*db_, ctx, query, c.args);
}

Result<int32_t> ListViews::CountEnquiries(const Context& ctx, const EnquiryView& view) const {
  ViewCondition c;
  EnquiryCondition(view, &c);
  std::string from =
      c.page_from.empty() ? "FROM enquiries e\n" + std::string(kEnquiryViewJoins) : c.page_from;
  return runner::OneValue<int32_t>(
      *db_, ctx, CountQuery("CountEnquiryView", from + c.where, CountIsBounded(view)), c.args);
}

Result<std::vector<DocumentListRow>> ListViews::Documents(const Context& ctx, const DocumentView& view,
                                                          int32_t limit, int32_t offset) const {
  ViewCondition c;
  DocumentCondition(view, &c);
  c.BindNumber(limit);
  c.BindNumber(offset);
  std::string query = std::string(kDocumentViewSelect) + "FROM (SELECT d.id\nFROM documents d\n" +
                      std::string(kDocumentViewJoins) + c.where + c.order +
                      "LIMIT ? OFFSET ?) page\nJOIN documents d ON d.id = page.id\n" +
                      std::string(kDocumentViewJoins) + c.order;
  return runner::Many<DocumentListRow>(*db_, ctx, query, c.args);
}

Result<int32_t> ListViews::CountDocuments(const Context& ctx, const DocumentView& view) const {
  ViewCondition c;
  DocumentCondition(view, &c);
  std::string from = "FROM documents d\n" + std::string(kDocumentViewJoins) + c.where;
  return runner::OneValue<int32_t>(*db_, ctx, CountQuery("CountDocumentView", from, CountIsBounded(view)),
                                   c.args);
}

}  // namespace kez

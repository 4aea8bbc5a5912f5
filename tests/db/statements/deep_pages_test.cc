// The lists that pick a page's ids before joining (so that a deep page costs
// about what page one costs) against the plain form that joins every row and
// lets OFFSET skip them: the same rows in the same order, field for field, on
// an office of a few thousand rows full of ties (equal titles, dates, names
// and statuses, missing customers and users), for page one, pages in the
// middle, the last page, a page past the end and odd sizes. The plain texts
// here are the reference: a faster text is only right while it agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "db/db_test_fixture.h"
#include "db/statements/list_views.h"
#include "db/statements/runner.h"

namespace kez::testing {
namespace {

// The lists' plain forms, as they read before they picked ids first.
constexpr std::string_view kEnquiryColumns =
    R"sql(SELECT e.id, e.created, e.submitted, e.title, e.user_id, e.customer_id, e.contact_id, e.contact_user_id, e.state_id, e.country_id, e.principle_id, e.status_id, e.comments, e.principle_code, e.gst, e.billing_address_id, e.shipping_address_id, e.posted, e.email_count, e.invoice_count, e.job_count, e.quote_count, e.archived, 
       u.first_name as user_first_name, 
       u.last_name as user_last_name,
       c.name as customer_name,
       contact.first_name as contact_first_name,
       contact.last_name as contact_last_name,
)sql";

// Added only to the current list's plain form (ListPlain with 0); the archived list and the search
// have no contact columns, so their row types must not expect them.
constexpr std::string_view kContactColumns = R"sql(       contact.email as contact_email,
       contact.mobile as contact_mobile,
       contact.direct_phone as contact_direct_phone,
       contact.phone as contact_phone,
       contact.phone_extension as contact_phone_extension,
)sql";

// LEFT JOINs keep an enquiry whose user, customer, contact, status or principle row is missing;
// its joined names come back null instead of the enquiry being dropped, and the seed below makes
// many such rows.
constexpr std::string_view kEnquiryTail = R"sql(       s.name as status_name,
       p.name as principle_name,
       p.short_name as principle_short_name
FROM enquiries e
LEFT JOIN users u ON e.user_id = u.id
LEFT JOIN customers c ON e.customer_id = c.id
LEFT JOIN users contact ON e.contact_user_id = contact.id
LEFT JOIN statuses s ON e.status_id = s.id
LEFT JOIN principles p ON e.principle_id = p.id
)sql";

// The three placeholders take the same search word, one for each LIKE, in this order; only
// unarchived enquiries are searched.
constexpr std::string_view kSearchCondition = R"sql(WHERE e.archived = 0
AND (
    e.title LIKE CONCAT('%', ?, '%') OR
    c.name LIKE CONCAT('%', ?, '%') OR
    CONCAT(contact.first_name, ' ', contact.last_name) LIKE CONCAT('%', ?, '%')
)
)sql";

// pdf_file falls back to the name of the newest pdf_files row when pdf_filename is null or empty.
// A document with no document_sales row still appears, with null customer and enquiry; the seed
// gives a document at most one sales row.
constexpr std::string_view kDocumentViewPlain =
    R"sql(SELECT d.id, d.type, d.created, d.kez_reference, d.revision,
       u.first_name AS user_first_name,
       u.last_name AS user_last_name,
       c.id AS customer_id,
       c.name AS customer_name,
       e.id AS enquiry_id,
       e.title AS enquiry_title,
       COALESCE(NULLIF(d.pdf_filename, ''),
                (SELECT pf.file_name FROM pdf_files pf WHERE pf.document_id = d.id
                 ORDER BY pf.created DESC LIMIT 1)) AS pdf_file
FROM documents d
LEFT JOIN users u ON d.user_id = u.id
LEFT JOIN document_sales ds ON ds.document_id = d.id
LEFT JOIN customers c ON c.id = ds.customer_id
LEFT JOIN enquiries e ON e.id = ds.enquiry_id
)sql";

std::string ListPlain(int archived) {
  return std::string(kEnquiryColumns) + std::string(archived == 0 ? kContactColumns : "") +
         std::string(kEnquiryTail) + "WHERE e.archived = " + std::to_string(archived) +
         "\nORDER BY e.id DESC\nLIMIT ? OFFSET ?\n";
}

// Five placeholders in all: the three search words of kSearchCondition, then limit and offset,
// which is the order run_plain binds them in.
std::string SearchPlain() {
  return std::string(kEnquiryColumns) + std::string(kEnquiryTail) + std::string(kSearchCondition) +
         "ORDER BY e.id DESC\nLIMIT ? OFFSET ?\n";
}

// The enquiry view's plain form: its columns are the archived list's.
std::string EnquiryViewPlain(std::string_view where_and_order) {
  // where_and_order must end with a newline, since LIMIT is appended right after it.
  return std::string(kEnquiryColumns) + std::string(kEnquiryTail) + std::string(where_and_order) +
         "LIMIT ? OFFSET ?\n";
}

// The untyped pointers are read as the type the shared kind names. Fields of different kinds never
// match, and a kind with no case records a test failure, so an unhandled kind cannot pass
// unnoticed.
bool SameField(FieldRef a, FieldRef b) {
  if (a.kind != b.kind) return false;
  // The null pointer argument only carries the type T for the cast; it is never read.
  auto same = [&]<class T>(T*) { return *static_cast<const T*>(a.ptr) == *static_cast<const T*>(b.ptr); };
  switch (a.kind) {
    case FieldKind::kInt32: return same(static_cast<int32_t*>(nullptr));
    case FieldKind::kInt8: return same(static_cast<int8_t*>(nullptr));
    case FieldKind::kBool: return same(static_cast<bool*>(nullptr));
    case FieldKind::kText: return same(static_cast<std::string*>(nullptr));
    case FieldKind::kTimestamp: return same(static_cast<Timestamp*>(nullptr));
    case FieldKind::kDocumentsType: return same(static_cast<DocumentsType*>(nullptr));
    case FieldKind::kNullableString: return same(static_cast<NullableString*>(nullptr));
    case FieldKind::kNullableInt32: return same(static_cast<NullableInt32*>(nullptr));
    case FieldKind::kNullableBool: return same(static_cast<NullableBool*>(nullptr));
    case FieldKind::kNullableTime: return same(static_cast<NullableTime*>(nullptr));
    case FieldKind::kRaw: return same(static_cast<RawValue*>(nullptr));
    default: ADD_FAILURE() << "no comparison for a field of kind " << KindName(a.kind); return false;
  }
}

// Both read without error and hold the same rows, field for field, in order.
template <class R>
void ExpectSameRows(const Result<std::vector<R>>& want, const Result<std::vector<R>>& got) {
  // The ASSERTs return from this function at the first difference, so a failure reports only the
  // first differing row and field.
  ASSERT_TRUE(want.error.ok()) << want.error.message();
  ASSERT_TRUE(got.error.ok()) << got.error.message();
  ASSERT_EQ(got.value.size(), want.value.size());
  for (size_t i = 0; i < want.value.size(); ++i) {
    // The field list comes from the row type, so every listed field is compared, including the
    // joined names and nullable flags.
    for (const FieldInfo& f : R::Info().fields) {
      ASSERT_TRUE(SameField(f.In(&want.value[i]), f.In(&got.value[i])))
          << "row " << i << " differs in " << f.json_key;
    }
  }
}

// Bound as the last two placeholders of both forms: LIMIT first, then OFFSET.
struct Page {
  int32_t limit;
  int32_t offset;
};

// Page one, the next, one in the middle, the last (full or not), one past
// the end, and sizes that cut the list at odd places.
std::vector<Page> PagesOf(int32_t total) {
  // Example with total 4000: offsets 0, 150, 2000, 3900 (3999 / 150 = 26, times 150, a last page
  // of 100 rows), 3993 (7 rows), 4000 and 4300 (both empty), then one row at 0 and at 3999, 7 rows
  // at 13, and a zero limit. With total 0 every offset is 0.
  const int32_t size = 150;
  std::vector<Page> pages{{size, 0},
                          {size, size},
                          {size, total / 2},
                          {size, total > 0 ? (total - 1) / size * size : 0},
                          {size, std::max(0, total - 7)},
                          {size, total},
                          {size, total + 300},
                          {1, 0},
                          {1, std::max(0, total - 1)},
                          {7, 13},
                          {0, 0}};
  return pages;
}

// Each test runs both forms against the same seeded data, so any disagreement comes from the
// statement text alone.
class DeepPagesTest : public DbTest {
 protected:
  // 4,000 enquiries and 1,500 documents made by set from a sequence: every
  // value that a list sorts or searches on repeats many times, and some rows
  // point at customers, users and statuses that do not exist.
  void SetUp() override {
    // Users are ids 1 to 12 and 101 to 160. Enquiries point at users 0 to 12, customers 0 to 61
    // (only 1 to 60 exist), contacts 100 to 163 (100 and 161 to 163 are missing), principles and
    // statuses that include 0 (missing). About one in seven is archived. Names repeat, differ only
    // in case ('Bega Dairy' and 'bega dairy'), and a principle has a null short name. Two
    // documents in three get a sales row, and its enquiry id, seq * 2 % 4100, can exceed 4000.
    db_.Exec(
        "INSERT INTO users (id, username, first_name, last_name, type) "
        "SELECT seq, CONCAT('u', seq), ELT(1 + seq % 4, 'Ann', 'Bob', 'Cy', 'Ann'), "
        "ELT(1 + seq % 3, 'Zed', 'Abel', 'Zed'), IF(seq > 100, 'contact', 'user') "
        "FROM seq_1_to_160 WHERE seq <= 12 OR seq > 100;"
        "INSERT INTO customers (id, name, created, notes, discount_pricing_policies) "
        "SELECT seq, ELT(1 + seq % 6, 'Bega Dairy', 'Alpine Water', 'Coral Labs', 'Alpine Water', 'Apex', "
        "'bega dairy'), '2024-01-01', '', '' FROM seq_1_to_60;"
        "INSERT INTO statuses (id, name) VALUES (1, 'New'), (2, 'Quoted'), (3, 'Lost'), (4, 'Quoted');"
        "INSERT INTO principles (id, name, short_name, code) VALUES (1, 'Hartmann', 'HMT', 101), "
        "(2, 'Orion', NULL, 103), (3, 'Alder', 'HMT', 104);"
        "INSERT INTO enquiries (id, title, created, user_id, customer_id, contact_user_id, principle_id, "
        "status_id, archived, comments) "
        "SELECT seq, ELT(1 + seq % 9, 'Flow meter', 'Dosing pump', 'Valve', 'Gauge', 'Pump seals', "
        "'Flow meter', 'Analyser', 'Dosing Pump', 'Valve'), "
        "TIMESTAMP('2024-01-01') + INTERVAL seq % 50 DAY, seq % 13, seq % 62, 100 + seq % 64, seq % 4, "
        "seq % 5, seq % 7 = 0, '' FROM seq_1_to_4000;"
        "INSERT INTO documents (id, type, created, user_id, kez_reference, pdf_created_at, email_sent_at) "
        "SELECT seq, ELT(1 + seq % 5, 'quote', 'invoice', 'quote', 'orderAck', 'packingList'), "
        "TIMESTAMP('2024-03-01') + INTERVAL seq % 20 DAY, seq % 13, CONCAT('Q-', 10000 + seq % 700), "
        "NOW(), NOW() FROM seq_1_to_1500;"
        "INSERT INTO document_sales (document_id, enquiry_id, customer_id, chain_id, comments, "
        "commercial_comments) SELECT seq, seq * 2 % 4100, seq % 62, seq, '', '' FROM seq_1_to_1500 "
        "WHERE seq % 3 > 0;");
  }

  // The count decides which pages PagesOf builds for a case.
  int32_t Total(const std::string& sql) { return std::stoi(db_.Scalar(sql)); }
};

TEST_F(DeepPagesTest, EnquiryListsMatchTheirPlainForm) {
  // A case pairs a plain text with a compare function that runs it and the matching Queries method
  // on the same page.
  struct Case {
    const char* label;
    std::string plain;
    std::string search;  // bound three times before the page, when set
    std::function<void(Queries, Page, const std::string&)> compare;
    int32_t total;
  };
  // Each runs the list through Queries and its plain form with the same page.
  auto run_plain = [this]<class R>(const std::string& sql, const std::string& search, Page p) {
    // An empty search binds only the page, so a search case must carry a non-empty word; none of
    // the words below is empty.
    if (search.empty()) return runner::Many<R>(*pool_, ctx(), sql, runner::Args(p.limit, p.offset));
    return runner::Many<R>(*pool_, ctx(), sql, runner::Args(search, search, search, p.limit, p.offset));
  };
  std::vector<Case> cases;
  // The count uses the same archived condition as the plain form, so the last and past-the-end
  // pages land where the list really ends.
  cases.push_back({"current", ListPlain(0), "",
                   [&](Queries q, Page p, const std::string& sql) {
                     ExpectSameRows(run_plain.operator()<ListEnquiriesRow>(sql, "", p),
                                    q.ListEnquiries(ctx(), {p.limit, p.offset}));
                   },
                   Total("SELECT COUNT(*) FROM enquiries WHERE archived = 0")});
  cases.push_back({"archived", ListPlain(1), "",
                   [&](Queries q, Page p, const std::string& sql) {
                     ExpectSameRows(run_plain.operator()<ListArchivedEnquiriesRow>(sql, "", p),
                                    q.ListArchivedEnquiries(ctx(), {p.limit, p.offset}));
                   },
                   Total("SELECT COUNT(*) FROM enquiries WHERE archived = 1")});
  // Words in a title, a customer's name (either case) and a contact's whole
  // name; LIKE's own wildcards are searched as the plain form does.
  for (const char* word : {"pump", "BEGA", "Ann Zed", "o", "%", "_a", "nowhere"}) {
    // The word is inlined into the count's LIKE patterns; none of these words holds a quote. '%'
    // and '_a' keep their wildcard meaning here, as they do in both forms. Example: "pump" gives
    // '%pump%'.
    std::string literal = std::string("'%") + word + "%'";
    cases.push_back(
        {word, SearchPlain(), word,
         [&, w = std::string(word)](Queries q, Page p, const std::string& sql) {
           // The three copies fill the title, customer and contact placeholders of the faster
           // statement in the same order as the plain form.
           SearchEnquiriesParams arg{w, w, w, p.limit, p.offset};
           ExpectSameRows(run_plain.operator()<SearchEnquiriesRow>(sql, w, p), q.SearchEnquiries(ctx(), arg));
         },
         Total("SELECT COUNT(*) FROM enquiries e LEFT JOIN customers c ON e.customer_id = c.id "
               "LEFT JOIN users contact ON e.contact_user_id = contact.id WHERE e.archived = 0 AND "
               "(e.title LIKE " +
               literal + " OR c.name LIKE " + literal +
               " OR CONCAT(contact.first_name, ' ', contact.last_name) LIKE " + literal + ")")});
  }
  // The traces label a failure with the case and the page that produced it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (Page p : PagesOf(c.total)) {
      SCOPED_TRACE(::testing::Message() << "LIMIT " << p.limit << " OFFSET " << p.offset);
      c.compare(q(), p, c.plain);
    }
  }
}

TEST_F(DeepPagesTest, EnquiryViewsMatchTheirPlainForm) {
  struct Case {
    const char* label;
    EnquiryView view;
    std::string plain;  // the WHERE and ORDER BY of the plain form
  };
  // Builds a default view and lets a captureless lambda set the fields a case needs; the lambdas
  // set two fields in one statement with the comma operator.
  auto view = [](void (*set)(EnquiryView&)) {
    EnquiryView v;
    set(v);
    return v;
  };
  // Each plain order ends on ids (and c.id for customers), so ties among the repeated seed values
  // still have one order the faster text must reproduce. In the descending customer order e.id
  // stays ascending. COALESCE lets principle 2, which has no short name, sort by its name.
  const Case cases[] = {
      {"no condition", {}, "WHERE e.archived = 0\nORDER BY e.id DESC\n"},
      {"title Z to A", view([](EnquiryView& v) { v.sort = "title", v.descending = true; }),
       "WHERE e.archived = 0\nORDER BY e.title DESC, e.id DESC\n"},
      {"status", view([](EnquiryView& v) { v.sort = "status"; }),
       "WHERE e.archived = 0\nORDER BY s.name ASC, e.id ASC\n"},
      {"assigned, archived", view([](EnquiryView& v) { v.sort = "assigned", v.archived = true; }),
       "WHERE e.archived = 1\nORDER BY u.first_name ASC, u.last_name ASC, e.id ASC\n"},
      {"principle Z to A", view([](EnquiryView& v) { v.sort = "principle", v.descending = true; }),
       "WHERE e.archived = 0\nORDER BY COALESCE(p.short_name, p.name) DESC, e.id DESC\n"},
      {"created, one status", view([](EnquiryView& v) { v.sort = "created", v.status_id = 2; }),
       "WHERE e.archived = 0 AND e.status_id = 2\nORDER BY e.created ASC, e.id ASC\n"},
      // The customer order has no place for an enquiry whose customer is gone.
      {"customer", view([](EnquiryView& v) { v.sort = "customer"; }),
       "WHERE e.archived = 0 AND c.id IS NOT NULL\nORDER BY c.name ASC, c.id ASC, e.id ASC\n"},
      {"customer Z to A", view([](EnquiryView& v) { v.sort = "customer", v.descending = true; }),
       "WHERE e.archived = 0 AND c.id IS NOT NULL\nORDER BY c.name DESC, c.id DESC, e.id ASC\n"},
      {"part of a customer name", view([](EnquiryView& v) { v.customer = "pine"; }),
       "WHERE e.archived = 0 AND c.name LIKE '%pine%'\nORDER BY e.id DESC\n"},
      {"search, by title", view([](EnquiryView& v) { v.search = "pump", v.sort = "title"; }),
       "WHERE e.archived = 0 AND (e.title LIKE '%pump%' OR c.name LIKE '%pump%' OR "
       "CONCAT(contact.first_name, ' ', contact.last_name) LIKE '%pump%')\nORDER BY e.title ASC, e.id ASC\n"},
  };
  ListViews views(*pool_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Built once per case and reused for every page.
    std::string plain = EnquiryViewPlain(c.plain);
    // The pages come from the view's own count, so the last and past-the-end pages follow whatever
    // rows the view selects.
    auto [total, err] = views.CountEnquiries(ctx(), c.view);
    ASSERT_TRUE(err.ok()) << err.message();
    for (Page p : PagesOf(total)) {
      SCOPED_TRACE(::testing::Message() << "LIMIT " << p.limit << " OFFSET " << p.offset);
      // The plain rows are read into the archived list's row type, matching the view's columns.
      ExpectSameRows(
          runner::Many<ListArchivedEnquiriesRow>(*pool_, ctx(), plain, runner::Args(p.limit, p.offset)),
          views.Enquiries(ctx(), c.view, p.limit, p.offset));
    }
  }
}

TEST_F(DeepPagesTest, DocumentViewsMatchTheirPlainForm) {
  struct Case {
    const char* label;
    DocumentView view;
    std::string plain;  // the WHERE and ORDER BY of the plain form
  };
  auto view = [](void (*set)(DocumentView&)) {
    DocumentView v;
    set(v);
    return v;
  };
  // Every order ends on d.id, so documents with equal dates, customer names, titles or references
  // still have one order. The first three cases have no WHERE and cover all 1500 documents,
  // including those without a sales row.
  const Case cases[] = {
      {"newest first", {}, "ORDER BY d.created DESC, d.id DESC\n"},
      {"by customer", view([](DocumentView& v) { v.sort = "customer"; }), "ORDER BY c.name ASC, d.id ASC\n"},
      {"by enquiry Z to A", view([](DocumentView& v) { v.sort = "enquiry", v.descending = true; }),
       "ORDER BY e.title DESC, d.id DESC\n"},
      {"quotes by reference", view([](DocumentView& v) { v.type = "quote", v.sort = "reference"; }),
       "WHERE d.type = 'quote'\nORDER BY d.kez_reference ASC, d.id ASC\n"},
      {"search", view([](DocumentView& v) { v.search = "alp"; }),
       "WHERE (d.kez_reference LIKE '%alp%' OR c.name LIKE '%alp%' OR e.title LIKE '%alp%')\n"
       "ORDER BY d.created DESC, d.id DESC\n"},
  };
  ListViews views(*pool_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // c.plain ends with a newline, so LIMIT can follow it directly.
    std::string plain = std::string(kDocumentViewPlain) + c.plain + "LIMIT ? OFFSET ?\n";
    // As with enquiries, the view's own count sets the pages.
    auto [total, err] = views.CountDocuments(ctx(), c.view);
    ASSERT_TRUE(err.ok()) << err.message();
    for (Page p : PagesOf(total)) {
      SCOPED_TRACE(::testing::Message() << "LIMIT " << p.limit << " OFFSET " << p.offset);
      ExpectSameRows(runner::Many<DocumentListRow>(*pool_, ctx(), plain, runner::Args(p.limit, p.offset)),
                     views.Documents(ctx(), c.view, p.limit, p.offset));
    }
  }
}

}  // namespace
}  // namespace kez::testing

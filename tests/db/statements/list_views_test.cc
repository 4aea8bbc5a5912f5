// List views and picker searches: each filter and sort of the enquiry and
// document lists against a small office whose rows differ in just the
// column each case looks at, the count agreeing with the rows, pages that
// neither repeat nor skip rows, and the pickers' ranking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_test_fixture.h"
#include "db/statements/list_views.h"
#include "db/statements/picker_searches.h"

namespace kez::testing {
namespace {

// Every test starts from the rows inserted in SetUp, and each row differs from the others in just
// the column that one case looks at, so each expected list can be traced by hand.
class ListViewsTest : public DbTest {
 protected:
  // The whole office goes in through one multi-statement Exec: users, customers, statuses and
  // principles first, then the enquiries, documents, sale links, PDF files and products that name
  // them by id.
  void SetUp() override {
    // Enquiry 5 is the only archived one and is dated 2023. Enquiry 6 names customer 99, which no
    // customer row has. Enquiries 3 and 4 sit one minute either side of midnight on 31 March.
    // Document 1 has two PDF files, and document 3 has neither a sale row nor a PDF. The model
    // numbers share the prefix ORN-CRA-077 so the picker tiers can be told apart, and product 4
    // has no model number.
    db_.Exec(
        "INSERT INTO users (id, username, first_name, last_name, type) VALUES "
        "(1, 'ann', 'Ann', 'Zed', 'user'), (2, 'bob', 'Bob', 'Abel', 'user');"
        "INSERT INTO customers (id, name, created, notes, discount_pricing_policies) VALUES "
        "(1, 'Bega Dairy', NOW(), '', ''), (2, 'Alpine Water', NOW(), '', ''), (3, 'Coral Labs', NOW(), '', "
        "'');"
        "INSERT INTO statuses (id, name) VALUES (1, 'New'), (2, 'Quoted');"
        "INSERT INTO principles (id, name, short_name, code) VALUES (1, 'Hartmann', 'HMT', 101), "
        "(2, 'Orion', 'ORN', 103);"
        // title, created, user, customer, principle, status, archived
        "INSERT INTO enquiries (id, title, created, user_id, customer_id, principle_id, status_id, archived, "
        "comments) VALUES "
        "(1, 'Flow meter', '2024-01-10 09:00', 1, 1, 1, 1, 0, ''),"
        "(2, 'Dosing pump', '2024-02-20 09:00', 2, 2, 2, 2, 0, ''),"
        "(3, 'Valve', '2024-03-31 23:59', 1, 3, 1, 2, 0, ''),"
        "(4, 'Gauge', '2024-04-01 00:00', 2, 1, 2, 1, 0, ''),"
        "(5, 'Old pump', '2023-05-05 09:00', 1, 2, 1, 1, 1, ''),"
        "(6, 'Sensor', '2024-06-01 09:00', 1, 99, 1, 1, 0, '');"
        "INSERT INTO documents (id, type, created, user_id, kez_reference, pdf_created_at, email_sent_at) "
        "VALUES "
        "(1, 'quote', '2024-01-11', 1, 'Q-10001', NOW(), NOW()),"
        "(2, 'invoice', '2024-02-21', 2, 'INV-10001', NOW(), NOW()),"
        "(3, 'quote', '2024-03-01', 1, 'Q-10002', NOW(), NOW());"
        "INSERT INTO document_sales (document_id, enquiry_id, customer_id, chain_id, comments, "
        "commercial_comments) "
        "VALUES (1, 1, 1, 1, '', ''), (2, 2, 2, 2, '', '');"
        "INSERT INTO pdf_files (file_name, document_id, created) VALUES "
        "('Q-10001.pdf', 1, '2024-01-11'), ('Q-10001 rev.pdf', 1, '2024-01-12');"
        "INSERT INTO products (id, principle_id, title, description, model_number, item_code, "
        "item_description) "
        "VALUES (1, 1, 'Flow meter ORN-CRA-077', '', 'HMT-1', 'F1', ''),"
        "(2, 2, 'Crane scale', '', 'ORN-CRA-07704', 'C7', ''),"
        "(3, 2, 'Crane hook', '', 'ORN-CRA-0770', 'C8', ''),"
        "(4, 1, 'Pressure gauge', '', NULL, 'P1', '');");
  }

  // A new ListViews is built over the pool for each call, and only titles are kept so a case can
  // compare order as a string vector. The default limit of 100 covers all six rows. An error is
  // reported with EXPECT, not ASSERT, so the case goes on with an empty list.
  std::vector<std::string> Enquiries(const EnquiryView& v, int32_t limit = 100, int32_t offset = 0) {
    auto [rows, err] = ListViews(*pool_).Enquiries(ctx(), v, limit, offset);
    EXPECT_TRUE(err.ok()) << err.message();
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.title);
    return out;
  }

  // The count for the same view, which each case compares with the number of titles the list
  // returned.
  int32_t CountEnquiries(const EnquiryView& v) {
    auto [n, err] = ListViews(*pool_).CountEnquiries(ctx(), v);
    EXPECT_TRUE(err.ok()) << err.message();
    return n;
  }
};

using V = std::vector<std::string>;

// A captureless lambda converts to this function pointer, so each case in the brace-initialised
// array sets only the fields it tests. The lambdas use the comma operator to set two fields in one
// expression.
EnquiryView With(void (*set)(EnquiryView&)) {
  EnquiryView v;
  set(v);
  return v;
}

TEST_F(ListViewsTest, EnquiryFiltersAndSortsMatchTheirRowsAndCounts) {
  // One case is a view, a label for SCOPED_TRACE, and the titles expected in order.
  struct Case {
    const char* label;
    EnquiryView view;
    V titles;
  };
  // The default view drops archived Old pump and shows newest first. "ega" matches only Bega
  // Dairy, giving enquiries 4 and 1. From 2024-02-20 to 2024-03-31 takes Dosing pump (09:00 on the
  // first day) and Valve (23:59 on the last day) but not Gauge (00:00 on 1 April). Sensor's
  // customer is missing, so the customer sorts hold four rows. In Z to A, Bega's Flow meter (id 1)
  // still comes before Gauge (id 4). An unknown sort key falls back to the default order and still
  // succeeds.
  const Case cases[] = {
      {"no condition: newest first", EnquiryView{},
       V{"Sensor", "Gauge", "Valve", "Dosing pump", "Flow meter"}},
      {"archived", With([](EnquiryView& v) { v.archived = true; }), V{"Old pump"}},
      {"status", With([](EnquiryView& v) { v.status_id = 2; }), V{"Valve", "Dosing pump"}},
      {"principle and user", With([](EnquiryView& v) { v.principle_id = 2, v.user_id = 2; }),
       V{"Gauge", "Dosing pump"}},
      {"customer name part", With([](EnquiryView& v) { v.customer = "ega"; }), V{"Gauge", "Flow meter"}},
      {"search over title and customer", With([](EnquiryView& v) { v.search = "alpine"; }), V{"Dosing pump"}},
      {"dates are whole days at both ends",
       With([](EnquiryView& v) { v.from = "2024-02-20", v.to = "2024-03-31"; }), V{"Valve", "Dosing pump"}},
      {"title A to Z", With([](EnquiryView& v) { v.sort = "title"; }),
       V{"Dosing pump", "Flow meter", "Gauge", "Sensor", "Valve"}},
      {"created oldest first", With([](EnquiryView& v) { v.sort = "created"; }),
       V{"Flow meter", "Dosing pump", "Valve", "Gauge", "Sensor"}},
      {"assigned by first name, descending",
       With([](EnquiryView& v) { v.sort = "assigned", v.descending = true; }),
       V{"Gauge", "Dosing pump", "Sensor", "Valve", "Flow meter"}},
      // An enquiry whose customer is gone has no place in the customer order.
      {"customer A to Z, ids within a customer", With([](EnquiryView& v) { v.sort = "customer"; }),
       V{"Dosing pump", "Flow meter", "Gauge", "Valve"}},
      {"customer Z to A", With([](EnquiryView& v) { v.sort = "customer", v.descending = true; }),
       V{"Valve", "Flow meter", "Gauge", "Dosing pump"}},
      {"a sort key of no column keeps the list's order",
       With([](EnquiryView& v) { v.sort = "id; DROP TABLE x"; }),
       V{"Sensor", "Gauge", "Valve", "Dosing pump", "Flow meter"}},
  };
  // SCOPED_TRACE names the case in any failure, because a single loop runs them all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Enquiries(c.view), c.titles);
    // The count must agree with the list for every filter. The size is cast because it is a
    // size_t.
    EXPECT_EQ(CountEnquiries(c.view), static_cast<int32_t>(c.titles.size()));
  }
}

// Every sort here has ties among the current rows. By status, three enquiries have status 1; by
// principle, three have principle 1; by customer, two are Bega's. Pages fetched as separate
// queries line up only if ties break the same way each time.
TEST_F(ListViewsTest, PagesOfASortedViewFollowOnWithoutRepeats) {
  for (const char* sort : {"title", "customer", "status", "principle"}) {
    SCOPED_TRACE(sort);
    EnquiryView v;
    v.sort = sort;
    V whole = Enquiries(v);
    V pages;
    // Offsets 0, 2 and 4 with a limit of 2 cover up to six rows. The five current rows leave one
    // row on the last page, and the customer sort, with four rows, leaves that page empty.
    for (int32_t offset = 0; offset < 6; offset += 2) {
      for (const std::string& t : Enquiries(v, 2, offset)) pages.push_back(t);
    }
    EXPECT_EQ(pages, whole);
  }
}

// Default order puts document 1 (created 11 January) last, so rows[2] is the one with a sale and
// two PDFs, and rows[0] is document 3, which has neither.
TEST_F(ListViewsTest, DocumentsShowTheirSaleAndNewestPdfAndAreFoundByEither) {
  ListViews views(*pool_);
  // Each search also checks that CountDocuments agrees with the rows returned, so every view below
  // tests the count too.
  auto find = [&](DocumentView v) {
    auto [rows, err] = views.Documents(ctx(), v, 100, 0);
    EXPECT_TRUE(err.ok()) << err.message();
    std::vector<std::string> refs;
    for (const auto& r : rows) refs.push_back(r.kez_reference);
    auto [n, count_err] = views.CountDocuments(ctx(), v);
    EXPECT_TRUE(count_err.ok()) << count_err.message();
    EXPECT_EQ(n, static_cast<int32_t>(refs.size()));
    return refs;
  };
  auto [rows, err] = views.Documents(ctx(), DocumentView{}, 100, 0);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].kez_reference, "Q-10001");
  EXPECT_EQ(rows[2].customer_name.String, "Bega Dairy");
  EXPECT_EQ(rows[2].enquiry_title.String, "Flow meter");
  // Of document 1's two PDF files, dated 11 and 12 January, the row carries the later one.
  EXPECT_EQ(rows[2].pdf_file, (NullableString{"Q-10001 rev.pdf", true}));
  // A document with no PDF or sale row is still listed, and its joined columns come back invalid
  // rather than as an error.
  EXPECT_FALSE(rows[0].pdf_file.Valid);
  EXPECT_FALSE(rows[0].customer_name.Valid);

  DocumentView by_number;
  // "Q-1000" is part of both quote references but not of INV-10001. They are listed newest first:
  // Q-10002 (March), then Q-10001.
  by_number.search = "Q-1000";
  EXPECT_EQ(find(by_number), (V{"Q-10002", "Q-10001"}));
  DocumentView by_enquiry;
  // No reference contains "dosing". Document 2 is found through its sale row's enquiry, Dosing
  // pump, with the case ignored.
  by_enquiry.search = "dosing";
  EXPECT_EQ(find(by_enquiry), (V{"INV-10001"}));
  DocumentView quotes_by_reference;
  quotes_by_reference.type = "quote";
  // The type filter drops the invoice, and the reference sort is then reversed.
  quotes_by_reference.sort = "reference";
  quotes_by_reference.descending = true;
  EXPECT_EQ(find(quotes_by_reference), (V{"Q-10002", "Q-10001"}));
  DocumentView in_february;
  // Both ends are whole days, so February's last day is included; only document 2, created 21
  // February, falls inside.
  in_february.from = "2024-02-01";
  in_february.to = "2024-02-29";
  EXPECT_EQ(find(in_february), (V{"INV-10001"}));
}

// "ORN-CRA-07704" is only Crane scale's model, so Flow meter's title, holding just ORN-CRA-077,
// misses it. "ORN-CRA-0770" is Crane hook's exact model and a prefix of Crane scale's.
// "ORN-CRA-077" adds Flow meter last, as a match inside its title. Only Orion's principle code is
// 103, and only Hartmann's short name is HMT, so those two searches return each principle's
// products. Alpine Water is the only customer name that starts with "a".
TEST_F(ListViewsTest, PickersRankExactThenPrefixThenAnyMatch) {
  PickerSearches pick(*pool_);
  auto products = [&](const std::string& q) {
    auto [rows, err] = pick.Products(ctx(), q, 10);
    EXPECT_TRUE(err.ok()) << err.message();
    V out;
    for (const auto& r : rows) out.push_back(r.title);
    return out;
  };
  EXPECT_EQ(products("ORN-CRA-07704"), (V{"Crane scale"}));
  EXPECT_EQ(products("ORN-CRA-0770"), (V{"Crane hook", "Crane scale"}));
  EXPECT_EQ(products("ORN-CRA-077"), (V{"Crane hook", "Crane scale", "Flow meter ORN-CRA-077"}));
  EXPECT_EQ(products("103"), (V{"Crane hook", "Crane scale"}));
  EXPECT_EQ(products("hmt"), (V{"Flow meter ORN-CRA-077", "Pressure gauge"}));
  auto [customers, err] = pick.Customers(ctx(), "a", 10);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(customers.size(), 3u);
  EXPECT_EQ(customers[0].name, "Alpine Water");
}

}  // namespace
}  // namespace kez::testing

// Customer, product and purchase-order views: each filter and sort against a
// small office whose rows differ in just the column each case looks at, the
// count agreeing with the rows, pages that neither repeat nor skip rows when
// the sorted column holds the same value twice, and the customer file in the
// view's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_test_fixture.h"
#include "db/statements/record_list_views.h"

namespace kez::testing {
namespace {

using V = std::vector<std::string>;

// The view type has to be given explicitly, as in With<CustomerView>, because template deduction
// does not look through the lambda's conversion to a function pointer.
template <class View>
View With(void (*set)(View&)) {
  View v;
  set(v);
  return v;
}

// Seed ids start at 901. Customers 902 and 904 share the name Alpine Water, customer 904's country
// 0 matches no country, and principle 902 has no short name. In the purchase orders, a 0000-00-00
// dispatch or arrival date marks that step as not yet done.
class RecordListViewsTest : public DbTest {
 protected:
  // The four purchase orders cover each delivery state. 901 and 904 were never dispatched, 902 was
  // dispatched but has not arrived, and 903 has arrived.
  void SetUp() override {
    db_.Exec(
        "INSERT INTO countries (id, name) VALUES (901, 'Zealandia'), (902, 'Atlantis');"
        "INSERT INTO principles (id, name, short_name, code) VALUES (901, 'Hartmann', 'HMT', 101), "
        "(902, 'Orion', NULL, 103);"
        // name, trading name, ABN, country, created
        "INSERT INTO customers (id, name, trading_name, abn, created, notes, discount_pricing_policies, "
        "country_id) VALUES "
        "(901, 'Bega Dairy', 'Bega', '11', '2024-01-10 09:00', '', '', 901),"
        "(902, 'Alpine Water', '', NULL, '2024-03-31 23:59', '', '', 902),"
        "(903, 'Coral Labs', 'Reef', '22', '2024-04-01 00:00', '', '', 901),"
        "(904, 'Alpine Water', 'Second', '33', '2023-05-05 09:00', '', '', 0);"
        // principle, title, model number, item code, stock
        "INSERT INTO products (id, principle_id, title, description, model_number, item_code, "
        "item_description, stock) VALUES "
        "(901, 901, 'Flow meter', '', 'HMT-1', 'F1', '', 1),"
        "(902, 902, 'Crane scale', '', 'ORN-CRA-07704', 'C7', '', 0),"
        "(903, 902, 'Dosing pump', '', NULL, 'D2', '', 1),"
        "(904, 901, 'Pressure gauge', '', 'HMT-9', 'P1', '', 0);"
        // issued, dispatched, arrived, title, principle, reference, supplier
        "INSERT INTO purchase_orders (id, issue_date, dispatch_date, date_arrived, title, principle_id, "
        "principle_reference, ordered_from, description, deliver_to, shipping_instructions, jobs_text, "
        "freight_forwarder_text) VALUES "
        "(901, '2024-01-10', '0000-00-00', '0000-00-00', 'Spares', 901, 'REF-1', 'Hartmann Sydney', '', '', "
        "'', '', ''),"
        "(902, '2024-02-20', '2024-03-01', '0000-00-00', 'Meters', 902, 'REF-2', 'Orion Perth', '', '', '', "
        "'', ''),"
        "(903, '2024-03-31', '2024-04-02', '2024-04-20', 'Pumps', 901, 'ORN-7', 'Hartmann Sydney', '', '', "
        "'', '', ''),"
        "(904, '2024-04-01', '0000-00-00', '0000-00-00', 'Valves', 902, 'REF-4', 'Orion Perth', '', '', '', "
        "'', '');");
  }

  // Row is named by the caller, while Read and Count are deduced from the lambdas. Each row is
  // turned into a string by the Label overload for its type. An ASSERT failure returns from Check
  // only, so the test goes on to the next case.
  template <class Row, class Read, class Count>
  void Check(const char* label, Read read, Count count, const V& want) {
    SCOPED_TRACE(label);
    auto [rows, err] = read();
    ASSERT_TRUE(err.ok()) << err.message();
    V got;
    for (const Row& r : rows) got.push_back(Label(r));
    EXPECT_EQ(got, want);
    auto [n, count_err] = count();
    ASSERT_TRUE(count_err.ok()) << count_err.message();
    EXPECT_EQ(n, static_cast<int32_t>(want.size()));
  }

  // The id is part of the label so the order of the two customers named Alpine Water can be seen.
  static std::string Label(const CustomerListRow& r) { return r.name + "/" + std::to_string(r.id); }
  static std::string Label(const ProductListRow& r) { return r.title; }
  // The delivery status is in every purchase-order label, so each case also checks how the status
  // follows from the three dates.
  static std::string Label(const PurchaseOrderListRow& r) { return r.title + ":" + r.delivery_status; }

  // A new RecordListViews is built over the fixture's pool for each call.
  RecordListViews views() { return RecordListViews(*pool_); }
};

TEST_F(RecordListViewsTest, CustomerFiltersAndSortsMatchTheirRowsAndCounts) {
  struct Case {
    const char* label;
    CustomerView view;
    V want;
  };
  // Equal names go by id in the same direction, so Z to A gives 904 before 902. Customer 904 has
  // no country, so it sorts first in the country order, ahead of Atlantis and then the two
  // Zealandia rows by id. The date range takes 901 (09:00 on 10 January) and 902 (23:59 on 31
  // March) but not 903 (00:00 on 1 April). "reef" is only Coral Labs' trading name.
  const Case cases[] = {
      {"no condition: by name, the id settling equal names",
       {},
       V{"Alpine Water/902", "Alpine Water/904", "Bega Dairy/901", "Coral Labs/903"}},
      {"search finds the trading name too", With<CustomerView>([](CustomerView& v) { v.search = "reef"; }),
       V{"Coral Labs/903"}},
      {"country", With<CustomerView>([](CustomerView& v) { v.country_id = 901; }),
       V{"Bega Dairy/901", "Coral Labs/903"}},
      {"dates are whole days at both ends",
       With<CustomerView>([](CustomerView& v) { v.from = "2024-01-10", v.to = "2024-03-31"; }),
       V{"Alpine Water/902", "Bega Dairy/901"}},
      {"name Z to A, equal names by id Z to A",
       With<CustomerView>([](CustomerView& v) { v.sort = "name", v.descending = true; }),
       V{"Coral Labs/903", "Bega Dairy/901", "Alpine Water/904", "Alpine Water/902"}},
      // No country sorts first; equal countries by id.
      {"country A to Z", With<CustomerView>([](CustomerView& v) { v.sort = "country"; }),
       V{"Alpine Water/904", "Alpine Water/902", "Bega Dairy/901", "Coral Labs/903"}},
      {"newest first", With<CustomerView>([](CustomerView& v) { v.sort = "created", v.descending = true; }),
       V{"Coral Labs/903", "Alpine Water/902", "Bega Dairy/901", "Alpine Water/904"}},
      {"a sort key of no column keeps the list's order",
       With<CustomerView>([](CustomerView& v) { v.sort = "id; DROP TABLE x"; }),
       V{"Alpine Water/902", "Alpine Water/904", "Bega Dairy/901", "Coral Labs/903"}},
  };
  // Each case reads the list and the count for the same view; Check compares both with the
  // expected labels.
  for (const Case& c : cases) {
    Check<CustomerListRow>(
        c.label, [&] { return views().Customers(ctx(), c.view, 100, 0); },
        [&] { return views().CountCustomers(ctx(), c.view); }, c.want);
  }
}

TEST_F(RecordListViewsTest, ProductFiltersAndSortsMatchTheirRowsAndCounts) {
  struct Case {
    const char* label;
    ProductView view;
    V want;
  };
  // "ORN-CRA-077" is matched inside the model number ORN-CRA-07704, and "P1" matches an item code.
  // Stock filters take "yes" or "no". Principle 902 has no short name, so its name, Orion, is what
  // sorts, after HMT. By model Z to A, ORN-CRA-07704 comes before HMT-9 and then HMT-1, and Dosing
  // pump, with no model number, comes last.
  const Case cases[] = {
      {"no condition: by title", {}, V{"Crane scale", "Dosing pump", "Flow meter", "Pressure gauge"}},
      {"search finds a model number", With<ProductView>([](ProductView& v) { v.search = "ORN-CRA-077"; }),
       V{"Crane scale"}},
      {"search finds an item code", With<ProductView>([](ProductView& v) { v.search = "P1"; }),
       V{"Pressure gauge"}},
      {"principle", With<ProductView>([](ProductView& v) { v.principle_id = 902; }),
       V{"Crane scale", "Dosing pump"}},
      {"stocked", With<ProductView>([](ProductView& v) { v.stock = "yes"; }), V{"Dosing pump", "Flow meter"}},
      {"not stocked, of one principle",
       With<ProductView>([](ProductView& v) { v.principle_id = 901, v.stock = "no"; }), V{"Pressure gauge"}},
      // The short name where there is one, else the name: HMT before Orion.
      {"principle A to Z", With<ProductView>([](ProductView& v) { v.sort = "principle"; }),
       V{"Flow meter", "Pressure gauge", "Crane scale", "Dosing pump"}},
      {"model number Z to A, none last",
       With<ProductView>([](ProductView& v) { v.sort = "model", v.descending = true; }),
       V{"Crane scale", "Pressure gauge", "Flow meter", "Dosing pump"}},
  };
  for (const Case& c : cases) {
    Check<ProductListRow>(
        c.label, [&] { return views().Products(ctx(), c.view, 100, 0); },
        [&] { return views().CountProducts(ctx(), c.view); }, c.want);
  }
}

TEST_F(RecordListViewsTest, PurchaseOrderFiltersAndSortsMatchTheirRowsAndCounts) {
  struct Case {
    const char* label;
    PurchaseOrderView view;
    V want;
  };
  // The default order runs from 1 April (904) back to 10 January (901). "ORN-7" is 903's principle
  // reference and "perth" is part of the supplier name of 902 and 904. Both ends of the issue
  // range are included, so 20 February and 31 March are both in. The status sort runs open, then
  // dispatched, then arrived.
  const Case cases[] = {
      {"no condition: newest issue first",
       {},
       V{"Valves:Open", "Pumps:Arrived", "Meters:Dispatched", "Spares:Open"}},
      {"search finds the principle's reference",
       With<PurchaseOrderView>([](PurchaseOrderView& v) { v.search = "ORN-7"; }), V{"Pumps:Arrived"}},
      {"search finds the supplier", With<PurchaseOrderView>([](PurchaseOrderView& v) { v.search = "perth"; }),
       V{"Valves:Open", "Meters:Dispatched"}},
      {"principle", With<PurchaseOrderView>([](PurchaseOrderView& v) { v.principle_id = 901; }),
       V{"Pumps:Arrived", "Spares:Open"}},
      {"open", With<PurchaseOrderView>([](PurchaseOrderView& v) { v.status = "open"; }),
       V{"Valves:Open", "Spares:Open"}},
      {"dispatched, not arrived",
       With<PurchaseOrderView>([](PurchaseOrderView& v) { v.status = "dispatched"; }),
       V{"Meters:Dispatched"}},
      {"arrived", With<PurchaseOrderView>([](PurchaseOrderView& v) { v.status = "arrived"; }),
       V{"Pumps:Arrived"}},
      {"issued between, both days included",
       With<PurchaseOrderView>([](PurchaseOrderView& v) { v.from = "2024-02-20", v.to = "2024-03-31"; }),
       V{"Pumps:Arrived", "Meters:Dispatched"}},
      {"status: open, dispatched, arrived",
       With<PurchaseOrderView>([](PurchaseOrderView& v) { v.sort = "status"; }),
       V{"Spares:Open", "Valves:Open", "Meters:Dispatched", "Pumps:Arrived"}},
      {"title A to Z", With<PurchaseOrderView>([](PurchaseOrderView& v) { v.sort = "title"; }),
       V{"Meters:Dispatched", "Pumps:Arrived", "Spares:Open", "Valves:Open"}},
  };
  // Check is given the row type so that it can pick the purchase-order Label.
  for (const Case& c : cases) {
    Check<PurchaseOrderListRow>(
        c.label, [&] { return views().PurchaseOrders(ctx(), c.view, 100, 0); },
        [&] { return views().CountPurchaseOrders(ctx(), c.view); }, c.want);
  }
}

// Four single-row pages at offsets 0 to 3 are compared by id with the whole list, in both
// directions. Only a tie broken the same way in every query keeps customers 902 and 904 from
// repeating or swapping across pages.
TEST_F(RecordListViewsTest, PagesOfASortedViewFollowOnWithoutRepeats) {
  // Two customers share a name: the id keeps them apart across pages.
  for (bool descending : {false, true}) {
    CustomerView v;
    v.sort = "name";
    v.descending = descending;
    auto [whole, err] = views().Customers(ctx(), v, 100, 0);
    ASSERT_TRUE(err.ok()) << err.message();
    std::vector<int32_t> want, got;
    for (const auto& r : whole) want.push_back(r.id);
    // The view holds four customers, so offsets 0 to 3 each return one row.
    for (int32_t offset = 0; offset < 4; offset += 1) {
      auto [page, page_err] = views().Customers(ctx(), v, 1, offset);
      ASSERT_TRUE(page_err.ok()) << page_err.message();
      for (const auto& r : page) got.push_back(r.id);
    }
    EXPECT_EQ(got, want) << (descending ? "descending" : "ascending");
  }
}

// The export filters on country 901 and sorts by name Z to A, so the file holds Coral Labs and
// then Bega Dairy. Each column is scanned as text, and in the check cell 1 is the name and cell 6
// the country name.
TEST_F(RecordListViewsTest, TheCustomerFileHoldsTheViewInItsOrder) {
  Export ex = views().CustomerRows(ctx(), With<CustomerView>([](CustomerView& v) {
                                     v.country_id = 901, v.sort = "name", v.descending = true;
                                   }));
  ASSERT_TRUE(ex.error.ok()) << ex.error.message();
  V names;
  // One NullableString per exported column. The same cells are refilled by every Scan, so each
  // row's values are copied into names before the next row is read.
  std::vector<NullableString> cells(ex.columns.size());
  std::vector<FieldRef> dest;
  for (NullableString& cell : cells) dest.push_back(Ref(cell));
  while (ex.rows->Next()) {
    ASSERT_TRUE(ex.rows->Scan(dest).ok());
    names.push_back(cells[1].String + "," + cells[6].String);
  }
  // The cursor is closed once every row has been read.
  ex.rows->Close();
  EXPECT_EQ(names, (V{"Coral Labs,Zealandia", "Bega Dairy,Zealandia"}));
}

}  // namespace
}  // namespace kez::testing

// The texts derived from records: prices, dates, reference numbers, file
// names and table rows.
#include <gtest/gtest.h>

#include "printouts/layout_text.h"

namespace kez::pdf {
namespace {

// Each case is a text and the number ParsePrice takes from its start. Leading blanks and one sign
// are allowed, and reading stops at the first character that cannot continue a decimal number, so
// "1,234.00" gives 1 and "15 EA" gives 15. A text with no number at its start gives 0, such as
// "$12", "-" or "+.", and so do "1e999", "nan", "inf" and "0x10". An exponent with no digits is
// left off, so "7e" gives 7.
TEST(LayoutText, PriceIsTheNumberAtTheStartOfTheText) {
  const std::pair<const char*, double> cases[] = {
      {"12.50", 12.5}, {"1,234.00", 1}, {"$12", 0},  {"15 EA", 15}, {"  -3", -3}, {"\t+4.5", 4.5},
      {"1e3", 1000},   {"2E-2", 0.02},  {"7e", 7},   {"7e+x", 7},   {".5", 0.5},  {"5.", 5},
      {"1.2.3", 1.2},  {"", 0},         {"abc", 0},  {"-", 0},      {"+.", 0},    {"1e999", 0},
      {"nan", 0},      {"inf", 0},      {"0x10", 0}, {"--1", 0},
  };
  // Each text is printed in quotes on failure, so leading blanks and the empty case stay visible.
  for (const auto& [text, want] : cases) EXPECT_DOUBLE_EQ(ParsePrice(text), want) << '"' << text << '"';
}

// A default Timestamp reads as Monday, 1 January 0001, with the year padded to four digits. The
// other cases check a leap day, the last day of a year, and a shift of the day by the timestamp's
// own offset.
TEST(LayoutText, DatesInWordsAtTheTimestampsOwnOffset) {
  struct Case {
    Timestamp time;
    const char* short_form;
    const char* long_form;
    const char* weekday_form;
  };
  const Case cases[] = {
      {Timestamp::FromCivil({2024, 3, 7, 10, 5, 9}), "7 Mar 2024", "7 March 2024", "Thursday, 7 March 2024"},
      {Timestamp::FromCivil({2000, 2, 29}), "29 Feb 2000", "29 February 2000", "Tuesday, 29 February 2000"},
      {Timestamp::FromCivil({2023, 12, 31, 23, 30}), "31 Dec 2023", "31 December 2023",
       "Sunday, 31 December 2023"},
      // Late on the 7th in UTC is already the 8th ten hours east.
      {Timestamp::FromCivil({2024, 3, 7, 23, 30}).In(10 * 3600), "8 Mar 2024", "8 March 2024",
       "Friday, 8 March 2024"},
      {Timestamp(), "1 Jan 0001", "1 January 0001", "Monday, 1 January 0001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortDate(c.time), c.short_form);
    EXPECT_EQ(LongDate(c.time), c.long_form);
    EXPECT_EQ(WeekdayDate(c.time), c.weekday_form);
  }
}

// A positive revision N adds ".N" to the reference for the quote number and "_N" after that for
// the file name, so Q100 at revision 3 is "Q100.3" and "Q100.3_3.pdf". Zero and negative revisions
// add nothing.
TEST(LayoutText, QuoteNumberAndFileNameCarryTheRevision) {
  struct Case {
    const char* reference;
    int32_t revision;
    const char* number;
    const char* file;
  };
  const Case cases[] = {
      {"Q100", 0, "Q100", "Q100.pdf"},
      {"Q100", 3, "Q100.3", "Q100.3_3.pdf"},
      {"Q1234", 2, "Q1234.2", "Q1234.2_2.pdf"},
      {"Q7", -1, "Q7", "Q7.pdf"},
  };
  for (const Case& c : cases) {
    Document doc;
    doc.kez_reference = c.reference;
    doc.revision = c.revision;
    EXPECT_EQ(QuoteNumber(doc), c.number);
    EXPECT_EQ(QuoteFileName(doc), c.file);
  }
}

// The order's title names the file, with "-RevN" added only when the document's revision N is
// above zero.
TEST(LayoutText, PurchaseOrderFileNameCarriesTheDocumentsRevision) {
  const std::tuple<const char*, int32_t, const char*> cases[] = {{"PO77", 0, "PO77.pdf"},
                                                                 {"PO77", 2, "PO77-Rev2.pdf"},
                                                                 {"PO5678", 1, "PO5678-Rev1.pdf"},
                                                                 {"PO1", -2, "PO1.pdf"}};
  for (const auto& [title, revision, file] : cases) {
    PurchaseOrder order;
    order.title = title;
    Document doc;
    doc.revision = revision;
    EXPECT_EQ(PurchaseOrderFileName(order, doc), file);
  }
}

// Only the two gross prices reach the row, read by the same rules as ParsePrice: an absent value
// gives 0, "N/A" gives 0 and "15 EA" gives 15. The net price and the description are dropped.
TEST(LayoutText, TableRowsShowTheStoredGrossPrices) {
  const auto item = [](const char* number, NullableString unit, NullableString total) {
    GetLineItemsTableRow row;
    row.item_number = number;
    row.quantity = "3";
    row.title = std::string("Valve ") + number;
    row.description = "not printed";
    row.gross_unit_price = unit;
    row.gross_price = total;
    row.net_price = {"999", true};
    return row;
  };
  const std::vector<TableRow> rows = TableRows({
      item("1", {"12.50", true}, {"25.00", true}),  // the stored total, not 3 x 12.50
      item("2", {"", false}, {"", false}),
      item("3", {"N/A", true}, {"15 EA", true}),
  });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].item_number, "1");
  EXPECT_EQ(rows[0].quantity, "3");
  EXPECT_EQ(rows[0].title, "Valve 1");
  EXPECT_DOUBLE_EQ(rows[0].unit_price, 12.5);
  EXPECT_DOUBLE_EQ(rows[0].total_price, 25);
  EXPECT_DOUBLE_EQ(rows[1].unit_price, 0);
  EXPECT_DOUBLE_EQ(rows[1].total_price, 0);
  EXPECT_DOUBLE_EQ(rows[2].unit_price, 0);
  EXPECT_DOUBLE_EQ(rows[2].total_price, 15);
}

}  // namespace
}  // namespace kez::pdf

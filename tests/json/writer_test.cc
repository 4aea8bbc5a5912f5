#include "json/writer.h"

#include <gtest/gtest.h>

#include "records/models.h"
#include "records/rows.h"

namespace kez::json {
namespace {

TEST(WriterTest, RecordHasEveryMemberInFieldOrder) {
  Status status{.id = 3, .name = "Won", .color = {"#0a0", true}};
  EXPECT_EQ(Marshal(status), R"({"id":3,"name":"Won","color":{"String":"#0a0","Valid":true}})");

  Customer customer;
  customer.id = 1;
  customer.name = "ACME";
  EXPECT_EQ(Marshal(customer),
            R"({"id":1,"name":"ACME","trading_name":"","abn":{"String":"","Valid":false},)"
            R"("created":"0001-01-01T00:00:00Z","notes":"","discount_pricing_policies":"",)"
            R"("payment_terms":"","customer_category_id":0,"url":"","country_id":0})");
}

TEST(WriterTest, NullableValuesAreTwoMemberObjectsWhateverValidSays) {
  GetEnquiryRow enquiry;  // never submitted
  EXPECT_NE(Marshal(enquiry).find(R"("submitted":{"Time":"0001-01-01T00:00:00Z","Valid":false})"),
            std::string::npos);
  LineItem item;  // no product
  item.has_price = -3;
  std::string json = Marshal(item);
  EXPECT_NE(json.find(R"("product_id":{"Int32":0,"Valid":false})"), std::string::npos);
  EXPECT_NE(json.find(R"("option":false)"), std::string::npos);
  EXPECT_NE(json.find(R"("has_price":-3)"), std::string::npos);
  GetUserRow user;
  user.archived = {true, true};
  EXPECT_NE(Marshal(user).find(R"("archived":{"Bool":true,"Valid":true})"), std::string::npos);
}

TEST(WriterTest, Strings) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Q-<b>1001</b>", R"("Q-\u003cb\u003e1001\u003c/b\u003e")"},
      {"A & B > C", R"("A \u0026 B \u003e C")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"line\nfeed\ttab\r\x01", R"("line\nfeed\ttab\r\u0001")"},
      {"line\xe2\x80\xa8para\xe2\x80\xa9", R"("line\u2028para\u2029")"},
      {"Zürich 東京 🙂", "\"Zürich 東京 🙂\""},
      {"bad \xff byte", R"("bad \ufffd byte")"},
      {"cut \xe6\x9d", R"("cut \ufffd\ufffd")"},
      {"overlong \xc0\xaf", R"("overlong \ufffd\ufffd")"},
      {"surrogate \xed\xa0\x80", R"("surrogate \ufffd\ufffd\ufffd")"},
      {"", R"("")"},
      // Plain text is scanned a block of eight bytes at a time: special bytes
      // just before, at and after a block's edge, and a character across it.
      {"1234567<", R"("1234567\u003c")"},
      {"12345678<", R"("12345678\u003c")"},
      {"123456789\"", R"("123456789\"")"},
      {"abcdefgh12345678\x1f", R"("abcdefgh12345678\u001f")"},
      {"abcdefgh12345678&abcdefgh", R"("abcdefgh12345678\u0026abcdefgh")"},
      {"1234567\xc3\xbc plain", "\"1234567\xc3\xbc plain\""},
      {"123456\xe2\x80\xa8tail text", R"("123456\u2028tail text")"},
      {"plain ASCII text longer than a block or two", R"("plain ASCII text longer than a block or two")"},
      {"~~~~~~~~\x7f\x7f", "\"~~~~~~~~\x7f\x7f\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendString(c.in, &out);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

// Plain text is scanned sixteen, then eight bytes at a time: each kind of
// byte that must be escaped (or kept whole, or replaced) is tried at every
// place of a text longer than two blocks, so it sits at the start, inside and
// at the end of a block and in the tail after the last whole block.
TEST(WriterTest, EscapesWhereverTheByteSitsInTheScan) {
  struct Case {
    std::string bytes, want;
  } cases[] = {
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"<", R"(\u003c)"},
      {">", R"(\u003e)"},
      {"&", R"(\u0026)"},
      {std::string(1, '\0'), R"(\u0000)"},
      {"\x1f", R"(\u001f)"},
      {"\n", R"(\n)"},
      {"\x7f", "\x7f"},                          // DEL is printable to JSON
      {"\xc3\xbc", "\xc3\xbc"},                  // ü: kept whole, even across a block's edge
      {"\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},  // a four-byte character
      {"\xe2\x80\xa9", R"(\u2029)"},
      {"\x80", R"(\ufffd)"},  // a lone continuation byte
      {"\xc3", R"(\ufffd)"},  // a sequence cut short by plain text
      {"\xff", R"(\ufffd)"},
  };
  for (const Case& c : cases) {
    for (size_t at = 0; at <= 40; ++at) {
      const std::string before(at, 'a');
      const std::string after(40 - at, 'z');
      std::string out;
      AppendString(before + c.bytes + after, &out);
      EXPECT_EQ(out, "\"" + before + c.want + after + "\"") << "bytes " << c.want << " after " << at;
    }
  }
  // Text made only of bytes to escape, and long text with nothing to escape.
  std::string out;
  AppendString(std::string(33, '"'), &out);
  std::string want = "\"";
  for (int i = 0; i < 33; ++i) want += "\\\"";
  EXPECT_EQ(out, want + "\"");
  const std::string plain(100000, 'x');
  out.clear();
  AppendString(plain, &out);
  EXPECT_EQ(out, "\"" + plain + "\"");
}

TEST(WriterTest, TimestampsTrimTheirFraction) {
  struct Case {
    Timestamp t;
    std::string want;
  } cases[] = {
      {Timestamp(), "0001-01-01T00:00:00Z"},
      {Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 120'000'000}), "2024-03-07T14:05:09.12Z"},
      {Timestamp::FromCivil({2024, 3, 7, 14, 5, 9}), "2024-03-07T14:05:09Z"},
      {Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 1}), "2024-03-07T14:05:09.000000001Z"},
      {Timestamp::FromCivil({2024, 3, 7, 0, 0, 0}, 10 * 3600 + 30 * 60), "2024-03-07T00:00:00+10:30"},
      {Timestamp::FromCivil({1969, 12, 31, 23, 59, 59}, -5 * 3600), "1969-12-31T23:59:59-05:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRfc3339(c.t), c.want);
    std::string out;
    Writer(&out).Time(c.t);
    EXPECT_EQ(out, "\"" + c.want + "\"");
  }
}

TEST(WriterTest, Lists) {
  EXPECT_EQ(Marshal(std::vector<Country>{}), "[]");
  EXPECT_EQ(Marshal(std::vector<Country>{{1, "A"}, {2, "B"}}),
            R"([{"id":1,"name":"A"},{"id":2,"name":"B"}])");
}

TEST(WriterTest, AssembledObjectsSortTheirKeys) {
  EXPECT_EQ(Object().SetInt("id", 5).ToJson(), R"({"id":5})");
  Object o;
  o.SetString("message", "<ok>").SetInt("id", 7).SetBool("Valid", true).SetNull("b").SetRaw("list", "[]");
  o.SetInt("id", 8);
  EXPECT_EQ(o.ToJson(), R"({"Valid":true,"b":null,"id":8,"list":[],"message":"\u003cok\u003e"})");
  EXPECT_EQ(Object().ToJson(), "{}");
}

}  // namespace
}  // namespace kez::json

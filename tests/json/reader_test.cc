/*
 * These tests drive Decode, which reads a JSON body into a params record and returns an Error
 * whose ok() and message() the tests check. Most tests run a table of cases through a loop, each
 * case on a fresh record that is sometimes preset so that fields a body leaves alone stay visible.
 * The cases cover key spelling in any case, null and missing members, two-member nullable objects,
 * integer ranges, nesting depth, repeated keys, cancellation through a Context, and RFC 3339
 * timestamps that must carry a zone.
 */
#include "json/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "records/params.h"

namespace kez::json {
namespace {

using ::testing::HasSubstr;

TEST(ReaderTest, AcceptedBodies) {
  struct Case {
    std::string body;
    // Each case's lambda holds its own expectations and runs on the record after a successful
    // decode.
    std::function<void(const CreateLineItemParams&)> check;
  } cases[] = {
      {R"({"title":"Pump"})", [](auto& p) { EXPECT_EQ(p.title, "Pump"); }},
      {R"({"Title":"Pump"})", [](auto& p) { EXPECT_EQ(p.title, "Pump"); }},
      {R"({"TITLE":"Pump","foo":{"bar":[1,2]}})", [](auto& p) { EXPECT_EQ(p.title, "Pump"); }},
      {R"({"option":true,"has_price":-128})",
       [](auto& p) {
         EXPECT_TRUE(p.option);
         // -128 is the lowest int8 value, so this checks the low edge of has_price's range; 200 is
         // refused in the next test.
         EXPECT_EQ(p.has_price, -128);
       }},
      {R"({"product_id":{"Int32":5,"Valid":true}})",
       [](auto& p) {
         EXPECT_EQ(p.product_id, (NullableInt32{5, true}));
       }},
      {R"({"product_id":{"int32":6,"valid":true}})",
       [](auto& p) {
         EXPECT_EQ(p.product_id, (NullableInt32{6, true}));
       }},
      {R"({"net_price":{"String":"12.50"}})",
       [](auto& p) {
         // The nullable object has no Valid member here, so Valid stays false even though String
         // is given.
         EXPECT_EQ(p.net_price, (NullableString{"12.50", false}));
       }},
      // null and missing members leave the field as it was
      {R"({"title":null,"product_id":null,"document_id":9})",
       [](auto& p) {
         EXPECT_EQ(p.title, "preset");
         // {1, true} is the preset from before decoding, not a value from the body, so a null
         // member changes nothing.
         EXPECT_EQ(p.product_id, (NullableInt32{1, true}));
         EXPECT_EQ(p.document_id, 9);
       }},
      {"null", [](auto& p) { EXPECT_EQ(p.title, "preset"); }},
      // only the first value is read
      {R"({"title":"first"} {"title":"second"} trailing)", [](auto& p) { EXPECT_EQ(p.title, "first"); }},
      {R"({"document_id":2147483647,"quantity":"\u003c3"})",
       [](auto& p) {
         // 2147483647 is the int32 maximum; one more, 2147483648, is refused as out of range in
         // the next test.
         EXPECT_EQ(p.document_id, 2147483647);
         EXPECT_EQ(p.quantity, "<3");
       }},
  };
  for (const Case& c : cases) {
    CreateLineItemParams p;
    // The preset title and product_id let the null and missing cases show that a field stays
    // unchanged.
    p.title = "preset";
    p.product_id = {1, true};
    Error err = Decode(c.body, &p);
    // ASSERT ends the whole test at the first case that fails, so the cases after it do not run.
    ASSERT_TRUE(err.ok()) << c.body << ": " << err.message();
    c.check(p);
  }
}

TEST(ReaderTest, RefusedBodiesNameTheMember) {
  struct Case {
    // message is text the error must contain, most often the quoted member name or a dotted path
    // such as "product_id.Int32".
    std::string body, message;
  } cases[] = {
      {R"({"option":1})", R"("option")"},
      {R"({"option":"true"})", R"("option")"},
      {R"({"document_id":"5"})", R"("document_id")"},
      {R"({"document_id":1.5})", R"("document_id")"},
      {R"({"document_id":2147483648})", "out of range for int32"},
      {R"({"has_price":200})", "out of range for int8"},
      {R"({"product_id":5})", R"("product_id")"},
      {R"({"product_id":[5]})", R"("product_id")"},
      {R"({"unit_price_string":"12.50"})", R"("unit_price_string")"},
      {R"({"product_id":{"Int32":"5","Valid":true}})", R"("product_id.Int32")"},
      {R"({"product_id":{"Int32":5,"Valid":1}})", R"("product_id.Valid")"},
      {R"({"title":5})", R"("title")"},
      {R"([{"title":"x"}])", "expected an object"},
      {R"("title")", "expected an object"},
      {R"({"title":"x")", "json:"},
      {"", "json:"},
      {std::string(100, '[') + std::string(100, ']'), "nesting deeper than 64"},
      {R"({"foo":)" + std::string(70, '[') + std::string(70, ']') + "}", "nesting deeper than 64"},
  };
  for (const Case& c : cases) {
    CreateLineItemParams p;
    Error err = Decode(c.body, &p);
    EXPECT_FALSE(err.ok()) << c.body;
    EXPECT_THAT(err.message(), HasSubstr(c.message)) << c.body;
  }
}

// A member named more than once, or in more than one case, decodes as the
// members of a JSON object do: each exact key keeps its first place and its
// last value, and the keys are decoded in that order.
TEST(ReaderTest, RepeatedKeysAndSpellings) {
  struct Case {
    std::string body;
    std::string title;  // the field after decoding, or the error's text
    bool ok = true;
  } cases[] = {
      {R"({"title":"a","title":"b"})", "b"},
      {R"({"title":"a","TITLE":"b"})", "b"},
      {R"({"TITLE":"b","title":"a"})", "a"},
      {R"({"title":"a","TITLE":"b","title":"c"})", "b"},
      {R"({"title":5,"title":"ok"})", "ok"},
      {R"({"title":"x","title":null})", "preset"},
      {R"({"title":"x","Title":null})", "x"},
      {R"({"document_id":"bad","title":5})", R"("document_id")", false},
      {R"({"title":5,"document_id":"bad","title":"fine"})", R"("document_id")", false},
      {R"({"skip":{"title":"inner"},"x":[{"title":"deeper"}]})", "preset"},
      {R"([1,{"title":"x"},)", "syntax error", false},
  };
  for (const Case& c : cases) {
    CreateLineItemParams p;
    p.title = "preset";
    Error err = Decode(c.body, &p);
    EXPECT_EQ(err.ok(), c.ok) << c.body << ": " << err.message();
    if (c.ok) {
      EXPECT_EQ(p.title, c.title) << c.body;
    } else {
      EXPECT_THAT(err.message(), HasSubstr(c.title)) << c.body;
    }
  }
  CreateLineItemParams p;
  // Under the rule above, "Int32" keeps its first place with its last value, 2, and "int32" is
  // decoded after it, so its 3 is what stays.
  ASSERT_TRUE(Decode(R"({"product_id":{"Int32":1,"int32":3,"Int32":2,"Valid":true}})", &p).ok());
  EXPECT_EQ(p.product_id, (NullableInt32{3, true}));
  // "Int32" is decoded after "int32", so 2 wins; in the same way "valid" true comes after "Valid"
  // false, so Valid ends true.
  ASSERT_TRUE(Decode(R"({"product_id":{"int32":3,"Int32":2,"Valid":false,"valid":true}})", &p).ok());
  EXPECT_EQ(p.product_id, (NullableInt32{2, true}));
}

// The request's context: a client that leaves stops a long parse, which
// then reports the cancellation itself.
TEST(ReaderTest, ACancelledContextStopsTheParse) {
  std::string body = "{";
  // The 100000 members are unknown to the record, which makes the parse long; the title comes
  // last, so it is set only if the whole body is read.
  for (int i = 0; i < 100000; ++i) body += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  body += "\"title\":\"last\"}";
  Context live;
  CreateLineItemParams p;
  ASSERT_TRUE(Decode(body, &p, live).ok());
  EXPECT_EQ(p.title, "last");
  Context gone;
  // The context is cancelled before Decode starts, so Decode returns Canceled() and q.title stays
  // empty.
  gone.Cancel();
  CreateLineItemParams q;
  EXPECT_EQ(Decode(body, &q, gone), Canceled());
  EXPECT_EQ(q.title, "");
}

TEST(ReaderTest, TimestampsNeedAZone) {
  struct Case {
    std::string value;
    bool ok;
    Timestamp want;
  } cases[] = {
      {R"("2024-03-07T00:00:00Z")", true, Timestamp::FromCivil({2024, 3, 7})},
      {R"("2024-03-07T10:00:00.5+10:00")", true, Timestamp::FromCivil({2024, 3, 7, 0, 0, 0, 500'000'000})},
      {R"("2024-03-07")", false, {}},
      {R"("2024-03-07T00:00:00")", false, {}},
      {R"("2024-02-30T00:00:00Z")", false, {}},
      {R"("2024-03-07 00:00:00Z")", false, {}},
      {"1709769600", false, {}},
  };
  for (const Case& c : cases) {
    CreatePurchaseOrderParams p;
    // The value goes into an issue_date member, so every refused value must produce an error that
    // names that member.
    Error err = Decode(R"({"issue_date":)" + c.value + "}", &p);
    EXPECT_EQ(err.ok(), c.ok) << c.value << ": " << err.message();
    if (c.ok) {
      // SameInstant compares instants, so 10:00 at +10:00 matches midnight UTC on the same day.
      EXPECT_TRUE(p.issue_date.SameInstant(c.want)) << c.value;
    } else {
      EXPECT_THAT(err.message(), HasSubstr("issue_date"));
    }
  }
  UpdateEnquiryParams e;
  ASSERT_TRUE(Decode(R"({"submitted":{"Time":"2024-01-02T03:04:05Z","Valid":true}})", &e).ok());
  // A nullable time decodes from a Time member and a Valid member, in the same way as the other
  // nullable types.
  EXPECT_EQ(e.submitted, (NullableTime{Timestamp::FromCivil({2024, 1, 2, 3, 4, 5}), true}));
}

}  // namespace
}  // namespace kez::json

namespace kez::json {
namespace {

// An input record with optional members, as handlers declare their own.
#define KEZ_TEST_REQUEST_FIELDS(X)                 \
  X(std::string, type, "Type")                     \
  X(std::optional<std::string>, bill_to, "BillTo") \
  X(std::optional<int32_t>, revision, "Revision")
// KEZ_RECORD and KEZ_DESCRIBE expand the same field list, so the declared members and the
// description the decoder reads cannot drift apart.
struct TestRequest {
  KEZ_RECORD(TestRequest, KEZ_TEST_REQUEST_FIELDS)
};
KEZ_DESCRIBE(TestRequest, KEZ_TEST_REQUEST_FIELDS)

TEST(ReaderTest, OptionalMembersAreGivenUnlessMissingOrNull) {
  TestRequest r;
  // A null revision leaves the optional empty, the same as a missing member.
  ASSERT_TRUE(Decode(R"({"type":"quote","bill_to":"","revision":null})", &r).ok());
  EXPECT_EQ(r.bill_to, std::optional<std::string>(""));  // an empty text counts as given
  EXPECT_FALSE(r.revision.has_value());
  ASSERT_TRUE(Decode(R"({"revision":2})", &r).ok());
  EXPECT_EQ(r.revision, std::optional<int32_t>(2));
  // A quoted "2" is refused for an optional int32 just as for a plain one, and the error names the
  // member.
  EXPECT_THAT(Decode(R"({"revision":"2"})", &r).message(), HasSubstr("revision"));
}

}  // namespace
}  // namespace kez::json

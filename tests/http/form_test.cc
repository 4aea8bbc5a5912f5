/*
 * Checks the URL-encoded form parser's field cap, which counts body fields and raw-query fields
 * against one total, along with value decoding and media-type parameter parsing. Each table case
 * builds a POST with FormPost, parses it into a fresh Form, and compares the returned Error's
 * message. An empty expected message stands for success.
 */
#include "http/form.h"

#include <gtest/gtest.h>

namespace kez::http {
namespace {

// Builds a POST with a URL-encoded Content-Type, so the parser reads the body as pairs. The raw
// query is set alongside, so a case can spread its fields over both sources.
Request FormPost(std::string body, std::string query = "") {
  Request req;
  req.method = "POST";
  req.headers.Set("Content-Type", "application/x-www-form-urlencoded");
  req.body = std::move(body);
  req.raw_query = std::move(query);
  return req;
}

// Makes n distinct, non-empty pairs, each followed by '&'. For n = 2 the result is "f0=0&f1=1&".
// The trailing separator leaves an empty last pair, which the "empty pairs do not count" case
// shows is ignored.
std::string Pairs(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += "f" + std::to_string(i) + "=" + std::to_string(i) + "&";
  return out;
}

TEST(FormTest, FieldsAreCappedAcrossBodyAndQuery) {
  const std::string too_many = "http: too many form fields (more than 10000)";
  struct Case {
    std::string label, body, query, error;
  } cases[] = {
      {"at the cap", Pairs(kMaxFormFields), "", ""},
      {"one past it in the body", Pairs(kMaxFormFields + 1), "", too_many},
      {"past it with the query", Pairs(kMaxFormFields), "q=1", too_many},
      {"a flood of tiny pairs",
       [] {
         std::string flood;
         // 2,500,000 copies of the 4-byte "a=1&" make 10 MB of pairs, far past the cap. The case
         // expects the same message as a single extra field.
         for (int i = 0; i < 2'500'000; ++i) flood += "a=1&";
         return flood;
       }(),
       "", too_many},
      {"a bad escape before the cap still says too many", "a=%zz&" + Pairs(kMaxFormFields + 1), "", too_many},
      {"a bad escape alone keeps its message", "a=%zz&b=2", "", "invalid URL escape \"%zz\""},
      {"empty pairs do not count", std::string(50000, '&') + "a=1", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Form form;
    // An error is expected exactly when the case gives a message, and the text must match word for
    // word.
    Error error = form.Parse(FormPost(c.body, c.query));
    EXPECT_EQ(error.ok(), c.error.empty());
    EXPECT_EQ(error.message(), c.error);
  }
}

TEST(FormTest, ValuesUpToTheCapAreRead) {
  Form form;
  // kMaxFormFields - 2 generated pairs, plus name in the body and name in the query, make exactly
  // kMaxFormFields fields. That is the largest count that still parses.
  Error error = form.Parse(FormPost(Pairs(kMaxFormFields - 2) + "name=A+B%21", "name=query"));
  ASSERT_TRUE(error.ok()) << error.message();
  // With the cap at 10000, Pairs(9998) counts from f0, so its last key is f9997.
  EXPECT_EQ(form.Get("f9997"), "9997");
  // '+' decodes to a space and %21 to '!'. Get returns the body's value here rather than the
  // query's "query".
  EXPECT_EQ(form.Get("name"), "A B!");
}

TEST(ParseQueryTest, StopsAtTheGivenNumberOfFields) {
  std::string error;
  // A limit of 2 keeps a and b and drops c=3. The error still carries the fixed "more than 10000"
  // text, not the limit that was passed in.
  Values v = ParseQuery("a=1&b=2&c=3", &error, 2);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].first, "b");
  EXPECT_EQ(error, "http: too many form fields (more than 10000)");
}

TEST(FormTest, MediaTypeParametersMindQuotesAndEscapes) {
  struct Case {
    std::string label, text, boundary, charset, error;
  } cases[] = {
      {"plain", "multipart/form-data; boundary=abc; charset=utf-8", "abc", "utf-8", ""},
      {"quoted with a semicolon", R"(multipart/form-data; boundary="a;b"; charset=utf-8)", "a;b", "utf-8",
       ""},
      {"escaped quote inside", R"(multipart/form-data; boundary="a\"b"; charset=utf-8)", "a\"b", "utf-8", ""},
      {"escaped backslash before the closing quote", R"(multipart/form-data; boundary="a\\"; charset=utf-8)",
       "a\\", "utf-8", ""},
      {"unclosed quote", R"(multipart/form-data; boundary="abc; charset=utf-8)", "", "",
       "mime: invalid media parameter"},
      {"no subtype", "multipart/", "", "", "mime: expected token after slash"},
  };
  for (const Case& c : cases) {
    std::string error;
    // On failure the result tests false and error holds the reason. On success a quoted value
    // keeps its ';' and loses its backslash escapes, so "a\"b" yields a"b.
    auto mt = ParseMediaType(c.text, &error);
    EXPECT_EQ(error, c.error) << c.label;
    if (!c.error.empty()) {
      EXPECT_FALSE(mt) << c.label;
      continue;
    }
    ASSERT_TRUE(mt) << c.label;
    EXPECT_EQ(mt->type, "multipart/form-data") << c.label;
    EXPECT_EQ(mt->params["boundary"], c.boundary) << c.label;
    EXPECT_EQ(mt->params["charset"], c.charset) << c.label;
  }
}

}  // namespace
}  // namespace kez::http

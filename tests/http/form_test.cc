#include "http/form.h"

#include <gtest/gtest.h>

namespace kez::http {
namespace {

Request FormPost(std::string body, std::string query = "") {
  Request req;
  req.method = "POST";
  req.headers.Set("Content-Type", "application/x-www-form-urlencoded");
  req.body = std::move(body);
  req.raw_query = std::move(query);
  return req;
}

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
      {"a flood of tiny pairs", [] {
         std::string flood;
         for (int i = 0; i < 2'500'000; ++i) flood += "a=1&";
         return flood;
       }(), "", too_many},
      {"a bad escape before the cap still says too many", "a=%zz&" + Pairs(kMaxFormFields + 1), "", too_many},
      {"a bad escape alone keeps its message", "a=%zz&b=2", "", "invalid URL escape \"%zz\""},
      {"empty pairs do not count", std::string(50000, '&') + "a=1", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Form form;
    Error error = form.Parse(FormPost(c.body, c.query));
    EXPECT_EQ(error.ok(), c.error.empty());
    EXPECT_EQ(error.message(), c.error);
  }
}

TEST(FormTest, ValuesUpToTheCapAreRead) {
  Form form;
  Error error = form.Parse(FormPost(Pairs(kMaxFormFields - 2) + "name=A+B%21", "name=query"));
  ASSERT_TRUE(error.ok()) << error.message();
  EXPECT_EQ(form.Get("f9997"), "9997");
  EXPECT_EQ(form.Get("name"), "A B!");
}

TEST(ParseQueryTest, StopsAtTheGivenNumberOfFields) {
  std::string error;
  Values v = ParseQuery("a=1&b=2&c=3", &error, 2);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].first, "b");
  EXPECT_EQ(error, "http: too many form fields (more than 10000)");
}

}  // namespace
}  // namespace kez::http

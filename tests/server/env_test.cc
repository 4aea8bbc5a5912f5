/*
 * Checks the environment helpers: getEnv treats an empty variable as unset, ParseDotEnv reads .env
 * text, LoadDotEnv sets only the variables the environment lacks, and ParseSeconds and ParseCount
 * take plain digit strings within a limit. The tests change the process environment through KEZ_T_
 * variables.
 */
#include "server/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace kez {
namespace {

TEST(GetEnvTest, EmptyCountsAsUnset) {
  setenv("KEZ_T_SET", "value", 1);
  setenv("KEZ_T_EMPTY", "", 1);
  unsetenv("KEZ_T_UNSET");
  EXPECT_EQ(getEnv("KEZ_T_SET", "d"), "value");
  EXPECT_EQ(getEnv("KEZ_T_EMPTY", "d"), "d");
  EXPECT_EQ(getEnv("KEZ_T_UNSET", "d"), "d");
}

// The forms covered are comment and blank lines, an export prefix, CRLF endings, blanks around the
// name and value, double quotes with \" and \n escapes and a # inside, single quotes kept raw, and
// a trailing # comment.
TEST(DotEnvTest, ParsesTheUsualForms) {
  auto vars = ParseDotEnv(
      "# settings\n"
      "DB_HOST=db.example\n"
      "export DB_PORT=3307\r\n"
      "  DB_USER = kez  \n"
      "DB_PASSWORD=\"p#ss \\\"word\\\"\\n\" # comment\n"
      "DB_NAME='raw \\n'\n"
      "PORT=9000 # trailing comment\n"
      "EMPTY=\n"
      "\n");
  ASSERT_TRUE(vars);
  std::map<std::string, std::string> want = {
      {"DB_HOST", "db.example"}, {"DB_PORT", "3307"}, {"DB_USER", "kez"}, {"DB_PASSWORD", "p#ss \"word\"\n"},
      {"DB_NAME", "raw \\n"},    {"PORT", "9000"},    {"EMPTY", ""}};
  // The map must match exactly, so comment and blank lines add no entries.
  EXPECT_EQ(*vars, want);
}

TEST(DotEnvTest, RefusesFilesNotInTheForm) {
  // Refused: no equals sign, an empty name, a name starting with a digit, an unclosed quote, and
  // text after a closing quote.
  for (const char* bad : {"JUST_A_WORD\n", "=value\n", "1ABC=x\n", "A=\"unclosed\n", "A='x' junk\n"}) {
    EXPECT_FALSE(ParseDotEnv(bad)) << bad;
  }
}

// The file sets only KEZ_T_C, the one variable absent from the environment. A missing file makes
// LoadDotEnv return false.
TEST(DotEnvTest, TheEnvironmentWins) {
  std::string path = ::testing::TempDir() + "/kez_env_test.env";
  std::ofstream(path) << "KEZ_T_A=from-file\nKEZ_T_B=from-file\nKEZ_T_C=from-file\n";
  setenv("KEZ_T_A", "from-env", 1);
  setenv("KEZ_T_B", "", 1);
  unsetenv("KEZ_T_C");
  ASSERT_TRUE(LoadDotEnv(path));
  EXPECT_STREQ(std::getenv("KEZ_T_A"), "from-env");
  EXPECT_STREQ(std::getenv("KEZ_T_B"), "");  // set, though empty: the file does not replace it
  EXPECT_EQ(getEnv("KEZ_T_B", "default"), "default");
  EXPECT_STREQ(std::getenv("KEZ_T_C"), "from-file");
  EXPECT_FALSE(LoadDotEnv(path + ".missing"));
}

// Only digits from 0 to 86400 inclusive are taken. Signs, blanks, fractions, suffixes, an empty
// text and a value too large for the type are refused.
TEST(ParseSecondsTest, TakesWholeSecondsUpToADay) {
  struct Case {
    std::string text;
    std::optional<unsigned> want;
  } cases[] = {{"0", 0u},
               {"30", 30u},
               {"86400", 86400u},
               {"86401", std::nullopt},
               {"", std::nullopt},
               {"1.5", std::nullopt},
               {"-1", std::nullopt},
               {" 5", std::nullopt},
               {"10s", std::nullopt},
               {"99999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseSeconds(c.text), c.want) << c.text;
}

// The limit is inclusive: with 1u << 26 = 67108864, the value 67108864 passes and 67108865 does
// not. Twenty nines exceed SIZE_MAX, so that text is refused even with SIZE_MAX as the limit.
TEST(ParseCountTest, TakesWholeNumbersUpToTheMaximum) {
  struct Case {
    std::string text;
    size_t max;
    std::optional<size_t> want;
  } cases[] = {{"0", 10, 0u},
               {"1048576", 1u << 26, 1048576u},
               {"67108864", 1u << 26, 67108864u},
               {"67108865", 1u << 26, std::nullopt},
               {"", 10, std::nullopt},
               {"1e6", 1u << 26, std::nullopt},
               {"-1", 10, std::nullopt},
               {"1 ", 10, std::nullopt},
               {"1MiB", 1u << 26, std::nullopt},
               {"99999999999999999999", SIZE_MAX, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseCount(c.text, c.max), c.want) << c.text;
}

}  // namespace
}  // namespace kez

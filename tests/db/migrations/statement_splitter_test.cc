// Splitting migration files into statements: ';' inside strings, quoted names
// and comments does not end a statement, comment-only pieces vanish, and
// anything left open is an error.
#include "db/migrations/statement_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kez::migrations {
namespace {

// Input text and the statements expected from it, in order, each trimmed and without its ';'.
struct SplitCase {
  const char* label;
  std::string sql;
  std::vector<std::string> statements;
};

// Semicolons and blank runs that leave a piece empty, or with only a comment, produce no
// statement; a comment inside a statement stays part of its text.
TEST(StatementSplitter, SplitsWhereTheServerWould) {
  const SplitCase cases[] = {
      {"empty text", "", {}},
      {"only blanks and semicolons", " ;\n;\t; ", {}},
      {"only a comment", "-- nothing here; at all\n", {}},
      {"last statement without ';'", "SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
      {"blanks trimmed, inner newlines kept",
       "\n  CREATE TABLE t (\n  a INT\n)  ;\n",
       {"CREATE TABLE t (\n  a INT\n)"}},
      {"CRLF line ends", "SELECT 1;\r\nSELECT 2;\r\n", {"SELECT 1", "SELECT 2"}},
      {"';' in a single-quoted string",
       "INSERT INTO t VALUES ('a;b'); SELECT 1",
       {"INSERT INTO t VALUES ('a;b')", "SELECT 1"}},
      {"doubled quote inside a string",
       "SELECT 'it''s; fine'; SELECT 2",
       {"SELECT 'it''s; fine'", "SELECT 2"}},
      {"backslash-escaped quote inside a string",
       "SELECT 'a\\';b'; SELECT 2",
       {"SELECT 'a\\';b'", "SELECT 2"}},
      {"escaped backslash ends the string", "SELECT 'a\\\\'; SELECT 2", {"SELECT 'a\\\\'", "SELECT 2"}},
      {"';' in a double-quoted string", "SELECT \"x;y\"; SELECT 2", {"SELECT \"x;y\"", "SELECT 2"}},
      {"';' in a quoted name", "SELECT `a;b` FROM t; SELECT 2", {"SELECT `a;b` FROM t", "SELECT 2"}},
      {"doubled backtick in a quoted name", "SELECT `a``;b`; SELECT 2", {"SELECT `a``;b`", "SELECT 2"}},
      {"quotes inside a quoted name are plain", "SELECT `it's`; SELECT 2", {"SELECT `it's`", "SELECT 2"}},
      {"-- comment before a statement dropped", "-- a; b\nSELECT 1;", {"SELECT 1"}},
      {"# comment before a statement dropped", "# a; b\nSELECT 1;", {"SELECT 1"}},
      {"block comment before a statement dropped", "/* a;\n b; */ SELECT 1;", {"SELECT 1"}},
      {"block comment inside a statement kept",
       "SELECT 1 /* ; */ + 1; SELECT 2",
       {"SELECT 1 /* ; */ + 1", "SELECT 2"}},
      {"-- comment inside a statement kept",
       "SELECT 1 -- one; two\n + 1; SELECT 2",
       {"SELECT 1 -- one; two\n + 1", "SELECT 2"}},
      {"'--' without a blank after it is not a comment",
       "SELECT 1--1; SELECT 2",
       {"SELECT 1--1", "SELECT 2"}},
      {"'--' before a tab is a comment", "SELECT 1;--\tx;\nSELECT 2", {"SELECT 1", "SELECT 2"}},
      {"'--' at the very end", "SELECT 1; --", {"SELECT 1"}},
      {"trailing comment without a newline", "SELECT 1; -- the end; really", {"SELECT 1"}},
      {"comment markers inside strings are text",
       "SELECT '-- x; /* y'; SELECT '#'",
       {"SELECT '-- x; /* y'", "SELECT '#'"}},
      {"quote inside a comment is not a string",
       "-- it's\nSELECT 1; /* don't */ SELECT 2",
       {"SELECT 1", "SELECT 2"}},
  };
  for (const SplitCase& c : cases) {
    auto [statements, err] = SplitStatements(c.sql);
    // EXPECT rather than ASSERT, so a failing case still has its statements compared and the later
    // cases still run.
    EXPECT_TRUE(err.ok()) << c.label << ": " << err.message();
    // Compares the whole vector, so a missing, extra or differently trimmed statement all fail the
    // case.
    EXPECT_EQ(statements, c.statements) << c.label;
  }
}

struct OpenCase {
  const char* label;
  std::string sql;
  std::string message;
};

TEST(StatementSplitter, RefusesWhatIsLeftOpen) {
  const OpenCase cases[] = {
      {"single-quoted string", "SELECT 1;\nSELECT 'a;", "string opened on line 2 is not closed"},
      {"string ending in a backslash", "SELECT 'a\\", "string opened on line 1 is not closed"},
      {"string whose last quote is escaped", "SELECT 'a\\';", "string opened on line 1 is not closed"},
      {"double-quoted string", "\n\nSELECT \"a", "string opened on line 3 is not closed"},
      {"quoted name", "SELECT `a;", "quoted name opened on line 1 is not closed"},
      {"block comment", "SELECT 1; /* a;\n", "comment opened on line 1 is not closed"},
  };
  for (const OpenCase& c : cases) {
    auto [statements, err] = SplitStatements(c.sql);
    // A success is turned into "", so it fails against the expected message and shows in the
    // output.
    EXPECT_EQ(err.ok() ? "" : err.message(), c.message) << c.label;
  }
}

}  // namespace
}  // namespace kez::migrations

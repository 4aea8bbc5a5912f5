// Golden files: the exact bytes that a reply must keep, stored under
// tests/<folder>/golden/ so that a change of a single space or line end
// fails. Each file holds the cases of one fragment, one after the other,
// each under a line "=== name" followed by its status, content type and
// body. With KEZ_GOLDEN_RECORD=1 in the environment the files are written
// instead of compared (to record a new fragment once; review the diff).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/http_client.h"

namespace kez::testing {

// Named texts that try to leave every place a text can land in a page:
// markup, quotes, backslashes, script ends, characters that script strings
// and URLs treat specially, non-ASCII, line separators, control characters,
// a NUL byte, nothing at all and a long text. All fit a VARCHAR(255).
const std::vector<std::pair<std::string, std::string>>& HostileTexts();

// Collects the replies of one fragment's cases and compares them with the
// golden file at the end of the test.
class GoldenReplies {
 public:
  // `file` is relative to the project root: "tests/handlers/golden/x.txt".
  explicit GoldenReplies(std::string file) : file_(std::move(file)) {}
  void Add(const std::string& name, const HttpReply& reply);
  // Compares (or records) and reports the first differing case.
  void Check() const;

 private:
  std::string file_;
  std::string text_;
};

// `text` with every byte outside unreserved URL characters written as %XX.
std::string PercentEncode(const std::string& text);
// `text` as a MariaDB hexadecimal literal (X'..'), safe for any bytes.
std::string SqlHex(const std::string& text);

}  // namespace kez::testing

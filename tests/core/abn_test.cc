// Which typed ABNs are accepted, and what a refused one is told.
#include "core/abn.h"

#include <gtest/gtest.h>

namespace kez {
namespace {

// An empty result means accepted; spaces anywhere, including leading and trailing ones, are
// ignored before the digits are counted and checked, while tabs do not count as spaces.
TEST(AbnProblem, AcceptsElevenDigitsWithAMatchingCheckAndNothingElse) {
  // The length message reports how many digits were found, even 40; hyphens, letters and non-ASCII
  // bytes between the groups get the digits-only message.
  const struct {
    const char* typed;
    const char* problem;  // "" when accepted
  } cases[] = {
      {"", ""},
      {"51824753556", ""},
      {"51 824 753 556", ""},
      {" 53 004 085 616 ", ""},
      {"5 1 8 2 4 7 5 3 5 5 6", ""},
      // One digit changed, two digits swapped: the check catches both.
      {"51824753557", "This is not a valid ABN: its check digits do not match. Check it for a typing error."},
      {"15824753556", "This is not a valid ABN: its check digits do not match. Check it for a typing error."},
      {"00000000000", "This is not a valid ABN: its check digits do not match. Check it for a typing error."},
      {"5182475355", "An ABN has 11 digits; this one has 10."},
      {"518247535560", "An ABN has 11 digits; this one has 12."},
      {"1234567890123456789012345678901234567890", "An ABN has 11 digits; this one has 40."},
      {"51-824-753-556", "An ABN has digits only (spaces may group them)."},
      {"51\t824753556", "An ABN has digits only (spaces may group them)."},
      {"51\xC2\xA0"
       "824753556",
       "An ABN has digits only (spaces may group them)."},
      {"ABN 51824753556", "An ABN has digits only (spaces may group them)."},
      {"   ", ""},
  };
  // Input of blanks only is accepted like the empty string; each failure quotes the typed text so
  // that blanks show.
  for (const auto& c : cases) EXPECT_EQ(AbnProblem(c.typed), c.problem) << '"' << c.typed << '"';
}

}  // namespace
}  // namespace kez

/*
 * Checks an ABN by the weighted-sum rule after dropping spaces and refusing any other non-digit.
 */
#include "core/abn.h"

#include <array>

namespace kez {

std::string AbnProblem(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return "An ABN has digits only (spaces may group them).";
    digits += c;
  }
  // Nothing but spaces, or nothing at all, counts as no ABN and is accepted.
  if (digits.empty()) return "";
  if (digits.size() != 11) {
    return "An ABN has 11 digits; this one has " + std::to_string(digits.size()) + ".";
  }
  static constexpr std::array<int, 11> kWeights = {10, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    int d = digits[i] - '0';
    // Example "51 824 753 556": (5-1)*10 + 1*1 + 8*3 + 2*5 + 4*7 + 7*9 + 5*11 + 3*13 + 5*15 + 5*17
    // + 6*19 = 534 = 6*89, so it passes.
    if (i == 0) d -= 1;
    sum += d * kWeights[i];
  }
  if (sum % 89 != 0)
    return "This is not a valid ABN: its check digits do not match. Check it for a typing error.";
  return "";
}

}  // namespace kez

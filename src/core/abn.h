// Australian Business Numbers: whether a typed ABN is one. An ABN is 11
// digits whose weighted sum, after one is taken from the first digit, is a
// multiple of 89 (weights 10, 1, 3, 5, ..., 19). Spaces may group the digits
// as people write them ("51 824 753 556"); the text is kept as typed.
//
//   if (auto problem = AbnProblem(text); !problem.empty()) refuse(problem);
#pragma once

#include <string>
#include <string_view>

namespace kez {

// Empty when `text` is a valid ABN (spaces ignored), else a sentence for
// the person who typed it. An empty text is no ABN and is accepted.
std::string AbnProblem(std::string_view text);

}  // namespace kez

// How a line's item number reads: the column keeps two decimals ("6.00",
// "6.10"), but people write and expect "6" and "6.1". ItemNumberAsTyped
// drops the zeros after the point, and the point when nothing follows it;
// any other text comes back unchanged. Pure; safe from any thread.
//   ItemNumberAsTyped("6.00") == "6"; ItemNumberAsTyped("6.10") == "6.1"
#pragma once

#include <string>
#include <string_view>

namespace kez {

std::string ItemNumberAsTyped(std::string_view stored);

}  // namespace kez

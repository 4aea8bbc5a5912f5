/*
 * Trims the fixed two decimals of a stored item number to the way people type it.
 */
#include "core/item_number.h"

namespace kez {

std::string ItemNumberAsTyped(std::string_view stored) {
  size_t point = stored.find('.');
  // With no point, or a leading one such as ".5", the text comes back unchanged.
  if (point == std::string_view::npos || point == 0) return std::string(stored);
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    bool sign = i == 0 && c == '-';
    // A minus is allowed only first; any other non-digit leaves the text as stored.
    if (i != point && !sign && (c < '0' || c > '9')) return std::string(stored);
  }
  // For "6.00" the last non-zero is the point, giving "6"; for "6.10" it is the '1', giving "6.1".
  size_t end = stored.find_last_not_of('0');
  if (end == point) return std::string(stored.substr(0, point));
  return std::string(stored.substr(0, end + 1));
}

}  // namespace kez

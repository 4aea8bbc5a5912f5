#include "mail/addresses.h"

namespace kez::mail {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool IsAddress(std::string_view address) {
  if (address.empty() || address.size() > 254) return false;
  const size_t at = address.find('@');
  // Exactly one '@' is required, and it may not be the first character.
  if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' || c == ';' ||
        c == ':' || c == '"' || c == '\\' || c == '[' || c == ']') {
      return false;
    }
  }
  std::string_view domain = address.substr(at + 1);
  const size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return false;
  return domain.find("..") == std::string_view::npos && domain.front() != '.' && domain.front() != '-';
}

std::vector<std::string> SplitAddresses(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  // Using <= gives a trailing separator one more pass, whose empty item is dropped, so empty text
  // yields no entries.
  while (start <= text.size()) {
    size_t end = text.find_first_of(",;\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    while (!item.empty() && IsSpace(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsSpace(item.back())) item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
    start = end + 1;
  }
  return out;
}

std::string FirstBadAddress(std::string_view text) {
  for (std::string& address : SplitAddresses(text)) {
    if (!IsAddress(address)) return address;
  }
  return {};
}

}  // namespace kez::mail

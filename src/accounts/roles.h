// The roles of an account or API token and what each may do: an
// administrator manages accounts and settings besides everything else, staff
// change the records, a read-only account looks and changes nothing. Pure
// functions.
#pragma once

#include <optional>
#include <string_view>

namespace kez::accounts {

enum class Role { kReadOnly = 0, kStaff = 1, kAdministrator = 2 };

// "administrator", "staff" or "read-only" as stored; nullopt for any other text.
std::optional<Role> ParseRole(std::string_view text);
std::string_view RoleName(Role role);

// The lesser of two roles: an API token never does more than its account.
inline Role Lesser(Role a, Role b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

}  // namespace kez::accounts

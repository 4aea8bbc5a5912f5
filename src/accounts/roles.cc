/*
 * Converts roles to and from their stored text; after the switch, RoleName returns "read-only" for
 * any value outside the three enumerators.
 */
#include "accounts/roles.h"

namespace kez::accounts {

std::optional<Role> ParseRole(std::string_view text) {
  if (text == "administrator") return Role::kAdministrator;
  if (text == "staff") return Role::kStaff;
  if (text == "read-only") return Role::kReadOnly;
  return std::nullopt;
}

std::string_view RoleName(Role role) {
  switch (role) {
    case Role::kAdministrator: return "administrator";
    case Role::kStaff: return "staff";
    case Role::kReadOnly: return "read-only";
  }
  return "read-only";
}

}  // namespace kez::accounts

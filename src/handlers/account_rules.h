// The rules of making and changing accounts, shared by the accounts pages
// and kez-admin: what a sign-in name may be, and making an account linked to
// its users row (the one of the same username, or a new one). Errors are
// sentences for the person who typed the value; none repeats a password.
#pragma once

#include <string>
#include <string_view>

#include "core/context.h"
#include "core/error.h"
#include "db/statements/accounts.h"

namespace kez {

// The reason `username` cannot name an account, "" when it can: 1 to 64
// letters, digits and . _ - @.
std::string UsernameProblem(std::string_view username);

struct NewAccount {
  std::string username;
  std::string first_name;  // for a new users row; the username when empty
  std::string last_name;
  std::string role;  // "administrator", "staff" or "read-only"
  std::string password;
};

// Checks and makes the account; the new account's id. The error's message
// says what was wrong (a taken name, a short password, an unknown role).
Result<int32_t> MakeAccount(const AccountStatements& accounts, const Context& ctx, const NewAccount& in);

// Checks and stores a new password for the account, ending its sessions.
Error ResetPassword(const AccountStatements& accounts, const Context& ctx, int32_t account_id,
                    std::string_view password);

}  // namespace kez

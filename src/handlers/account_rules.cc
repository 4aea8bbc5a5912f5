/*
 * Checks input for a new account and writes it, and stores reset passwords. MakeAccount runs cheap
 * checks first (name, role, password rules, taken name), hashes only then, and reuses a users row
 * of the same username or creates one before inserting the account linked to it. ResetPassword
 * stores a new hash and then ends the account's sessions.
 */
#include "handlers/account_rules.h"

#include "accounts/roles.h"
#include "accounts/secrets.h"

namespace kez {

// Length is counted in bytes and only ASCII characters pass; for example "ana.b@x" is accepted,
// while "ana b" is refused for its space.
std::string UsernameProblem(std::string_view username) {
  if (username.empty()) return "Give the name to sign in with.";
  if (username.size() > 64) return "A name to sign in with has at most 64 characters.";
  for (char c : username) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
              c == '_' || c == '-' || c == '@';
    if (!ok) return "A name to sign in with has only letters, digits and . _ - @.";
  }
  return "";
}

Result<int32_t> MakeAccount(const AccountStatements& accounts, const Context& ctx, const NewAccount& in) {
  Result<int32_t> out;
  if (std::string problem = UsernameProblem(in.username); !problem.empty()) {
    out.error = Error(problem);
    return out;
  }
  if (!accounts::ParseRole(in.role)) {
    out.error = Error("The role is administrator, staff or read-only.");
    return out;
  }
  if (std::string problem = accounts::PasswordProblem(in.password); !problem.empty()) {
    out.error = Error(problem);
    return out;
  }
  if (auto [existing, err] = accounts.FindAccount(ctx, in.username); err.ok()) {
    out.error = Error("There is already an account named " + existing.username + ".");
    return out;
  } else if (err != NoRows()) {
    out.error = err;
    return out;
  }
  auto [hash, hash_err] = accounts::HashPassword(in.password);
  if (!hash_err.ok()) {
    out.error = hash_err;
    return out;
  }
  auto [user_id, user_err] = accounts.FindUserID(ctx, in.username);
  if (user_err == NoRows()) {
    // The users row gets the username as first name when none was given.
    std::string first = in.first_name.empty() ? in.username : in.first_name;
    auto [made, made_err] = accounts.CreateUser(ctx, in.username, first, in.last_name);
    if (!made_err.ok()) {
      out.error = made_err;
      return out;
    }
    user_id = static_cast<int32_t>(made.InsertID);
  } else if (!user_err.ok()) {
    out.error = user_err;
    return out;
  }
  auto [made, err] = accounts.CreateAccount(ctx, in.username, user_id, hash, in.role);
  if (!err.ok()) {
    // Two made at once: the unique name keeps one.
    out.error = err.code() == 1062 ? Error("There is already an account named " + in.username + ".") : err;
    return out;
  }
  out.value = static_cast<int32_t>(made.InsertID);
  return out;
}

Error ResetPassword(const AccountStatements& accounts, const Context& ctx, int32_t account_id,
                    std::string_view password) {
  if (std::string problem = accounts::PasswordProblem(password); !problem.empty()) return Error(problem);
  auto [hash, hash_err] = accounts::HashPassword(password);
  if (!hash_err.ok()) return hash_err;
  auto [done, err] = accounts.SetPassword(ctx, account_id, hash);
  if (!err.ok()) return err;
  // No updated row means the id names no account, and sessions are not touched.
  if (done.AffectedRows == 0) return Error("There is no such account.");
  return accounts.EndSessionsOf(ctx, account_id);
}

}  // namespace kez

/*
 * Carries out kez-admin's three account commands against the account statements: RunAccountCommand
 * picks the command by args[0] and passes its positional words to CreateUser, CreateToken or
 * ResetPasswordOf. Each of these reports on out or err and returns 0 or 1. AccountUsageOk must
 * accept the arguments first, because RunAccountCommand reads args[1], args[3] and args[4] without
 * checking the size. Passwords come from ReadPassword, which hides typing on a terminal, and are
 * handed on to MakeAccount or ResetPassword.
 */
#include "admin/account_commands.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "accounts/roles.h"
#include "accounts/secrets.h"
#include "db/statements/accounts.h"
#include "handlers/account_rules.h"

namespace kez::admin {
namespace {

// The first line of `in`, without its line end. On a terminal, asks on
// stderr and turns echo off while the line is typed.
std::string ReadPassword(std::istream& in, std::ostream& err) {
  // Echo is touched only when reading the process's own stdin and that is a terminal; a test
  // stream or a pipe is read as it is, with no prompt.
  bool terminal = &in == &std::cin && isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    err << "Password: " << std::flush;
  } else {
    // The terminal settings could not be read, so nothing was changed; clearing the flag skips the
    // restore and the newline below.
    terminal = false;
  }
  std::string line;
  std::getline(in, line);
  if (terminal) {
    // Puts back the saved settings, so echo returns even when getline hit the end of input.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The Enter key was not echoed, so this newline keeps later messages off the prompt's line.
    err << "\n";
  }
  // Drops the carriage return that CRLF input leaves, for example a password piped from a file
  // with Windows line ends.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int CreateUser(const AccountStatements& accounts, const std::string& name, const std::string& role,
               std::istream& in, std::ostream& out, std::ostream& err) {
  // The first and last names are left empty, and the role text is passed as typed.
  NewAccount account{
      .username = name, .first_name = "", .last_name = "", .role = role, .password = ReadPassword(in, err)};
  auto [id, made_err] = MakeAccount(accounts, Context::Background(), account);
  if (!made_err.ok()) {
    err << "kez-admin: " << made_err.message() << "\n";
    return 1;
  }
  out << "Made account " << name << " (" << role << ")\n";
  return 0;
}

int CreateToken(const AccountStatements& accounts, const std::string& name, const std::string& token_name,
                const std::string& role_text, std::ostream& out, std::ostream& err) {
  const Context& ctx = Context::Background();
  auto [account, find_err] = accounts.FindAccount(ctx, name);
  if (!find_err.ok()) {
    // NoRows is matched by identity, so only a real missing row gets the plainer message.
    err << "kez-admin: " << (find_err == NoRows() ? "there is no account named " + name : find_err.message())
        << "\n";
    return 1;
  }
  // The length is counted in bytes, so a name of 100 multi-byte characters can be refused.
  if (token_name.empty() || token_name.size() > 100) {
    err << "kez-admin: a token's name has 1 to 100 characters\n";
    return 1;
  }
  // A stored role that does not parse is treated as read-only, which then caps the role the token
  // may get.
  auto account_role = accounts::ParseRole(account.role).value_or(accounts::Role::kReadOnly);
  // Without --role the token gets the account's own role; a role text that does not parse gives
  // nullopt and is refused below.
  auto role = role_text.empty() ? std::optional(account_role) : accounts::ParseRole(role_text);
  // Relies on the order of Role's values: a larger value is the wider role, so a token never
  // outranks its account.
  if (!role || static_cast<int>(*role) > static_cast<int>(account_role)) {
    err << "kez-admin: the token's role is administrator, staff or read-only, and no more than the account's "
           "("
        << account.role << ")\n";
    return 1;
  }
  // Only the digest goes to the database; the plain token exists only in this process and in the
  // output line.
  std::string token = accounts::NewToken("kez_");
  auto [made, err_made] = accounts.CreateToken(
      ctx, account.id, token_name, std::string(accounts::RoleName(*role)), accounts::TokenDigest(token));
  if (!err_made.ok()) {
    err << "kez-admin: " << err_made.message() << "\n";
    return 1;
  }
  out << "Made API token " << token_name << " (" << accounts::RoleName(*role) << ") of " << account.username
      << "; it is shown only now:\n"
      << token << "\n";
  return 0;
}

int ResetPasswordOf(const AccountStatements& accounts, const std::string& name, std::istream& in,
                    std::ostream& out, std::ostream& err) {
  const Context& ctx = Context::Background();
  auto [account, find_err] = accounts.FindAccount(ctx, name);
  if (!find_err.ok()) {
    err << "kez-admin: " << (find_err == NoRows() ? "there is no account named " + name : find_err.message())
        << "\n";
    return 1;
  }
  // The password is asked for only after the account is found, so a wrong name fails without
  // prompting.
  if (Error reset = ResetPassword(accounts, ctx, account.id, ReadPassword(in, err)); !reset.ok()) {
    err << "kez-admin: " << reset.message() << "\n";
    return 1;
  }
  // Re-enabling comes after the reset has succeeded; if it fails, the new password is already set
  // and the command still exits 1.
  if (account.disabled) {
    if (auto [r, enable_err] = accounts.SetDisabled(ctx, account.id, false); !enable_err.ok()) {
      err << "kez-admin: " << enable_err.message() << "\n";
      return 1;
    }
  }
  out << "Password of " << account.username << " reset"
      << (account.disabled ? "; the account is enabled again" : "") << "\n";
  return 0;
}

}  // namespace

bool IsAccountCommand(std::string_view command) {
  return command == "create-user" || command == "create-token" || command == "reset-password";
}

bool AccountUsageOk(std::span<const std::string> args) {
  // create-user NAME --role ROLE: exactly four words, with --role third.
  if (args[0] == "create-user") return args.size() == 4 && args[2] == "--role";
  // create-token NAME TOKEN-NAME, optionally followed by --role ROLE.
  if (args[0] == "create-token") return args.size() == 3 || (args.size() == 5 && args[3] == "--role");
  // Any other command reaching here is reset-password NAME; args must not be empty, since args[0]
  // is read unchecked.
  return args.size() == 2;
}

int RunAccountCommand(DBTX& db, std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
  AccountStatements accounts(db);
  if (args[0] == "create-user") return CreateUser(accounts, args[1], args[3], in, out, err);
  if (args[0] == "create-token") {
    // An empty role means --role was not given, so CreateToken falls back to the account's role.
    return CreateToken(accounts, args[1], args[2], args.size() == 5 ? args[4] : "", out, err);
  }
  return ResetPasswordOf(accounts, args[1], in, out, err);
}

}  // namespace kez::admin

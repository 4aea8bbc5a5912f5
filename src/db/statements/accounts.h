// AccountStatements: the statements of sign-in (accounts, browser sessions,
// API tokens and failed sign-ins), kept apart from Queries, whose catalogue
// is fixed. Tokens are looked up only by their digest; no statement here
// receives a password or a token in the clear. Errors come back unchanged;
// shared by all request threads without locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/driver/dbtx.h"

namespace kez {

#define KEZ_ACCOUNT_ROW_FIELDS(X)       \
  X(int32_t, id, "ID")                  \
  X(std::string, username, "Username")  \
  X(int32_t, user_id, "UserID")         \
  X(std::string, role, "Role")          \
  X(bool, disabled, "Disabled")         \
  X(std::string, password_hash, "Hash") \
  X(std::string, full_name, "FullName")
// An account with its stored hash (never written to a reply) and the name
// of the users row it acts as.
struct AccountRow {
  KEZ_RECORD(AccountRow, KEZ_ACCOUNT_ROW_FIELDS)
};

#define KEZ_ACTOR_ROW_FIELDS(X)           \
  X(int32_t, account_id, "AccountID")     \
  X(int32_t, user_id, "UserID")           \
  X(std::string, username, "Username")    \
  X(std::string, role, "Role")            \
  X(std::string, token_role, "TokenRole") \
  X(int32_t, token_id, "TokenID")
// Who a session or token acts for; token_role and token_id are "" and 0 for
// a browser session.
struct ActorRow {
  KEZ_RECORD(ActorRow, KEZ_ACTOR_ROW_FIELDS)
};

#define KEZ_TOKEN_ROW_FIELDS(X)         \
  X(int32_t, id, "ID")                  \
  X(std::string, name, "Name")          \
  X(std::string, role, "Role")          \
  X(std::string, created, "Created")    \
  X(std::string, last_used, "LastUsed") \
  X(bool, revoked, "Revoked")
// An API token as its owner's page lists it (times as "YYYY-MM-DD HH:MM" UTC,
// "" for never).
struct TokenRow {
  KEZ_RECORD(TokenRow, KEZ_TOKEN_ROW_FIELDS)
};

#define KEZ_FAILURE_COUNT_FIELDS(X) \
  X(int32_t, failures, "Failures")  \
  X(int32_t, seconds_since_last, "Since")
// Failed sign-ins within a window, and the seconds since the latest.
struct FailureCount {
  KEZ_RECORD(FailureCount, KEZ_FAILURE_COUNT_FIELDS)
};

class AccountStatements {
 public:
  explicit AccountStatements(DBTX& db) : db_(&db) {}

  // 1 when some account has a password (sign-in is set up), else 0.
  Result<int32_t> SignInSetUp(const Context& ctx) const;
  // NoRows when there is no such account (names compare without case).
  Result<AccountRow> FindAccount(const Context& ctx, const std::string& username) const;
  Result<AccountRow> GetAccount(const Context& ctx, int32_t id) const;
  Result<std::vector<AccountRow>> ListAccounts(const Context& ctx) const;
  // The users row of that username, NoRows when none.
  Result<int32_t> FindUserID(const Context& ctx, const std::string& username) const;
  Result<ExecResult> CreateUser(const Context& ctx, const std::string& username,
                                const std::string& first_name, const std::string& last_name) const;
  Result<ExecResult> CreateAccount(const Context& ctx, const std::string& username, int32_t user_id,
                                   const std::string& password_hash, const std::string& role) const;
  Result<ExecResult> SetPassword(const Context& ctx, int32_t id, const std::string& password_hash) const;
  Result<ExecResult> SetRole(const Context& ctx, int32_t id, const std::string& role) const;
  Result<ExecResult> SetDisabled(const Context& ctx, int32_t id, bool disabled) const;
  // Ends every browser session of the account.
  Error EndSessionsOf(const Context& ctx, int32_t account_id) const;

  Error CreateSession(const Context& ctx, const std::string& token_hash, int32_t account_id) const;
  // The actor of a live session: its account enabled, with a password, seen
  // within `idle_seconds` and begun within `max_age_seconds`; NoRows otherwise.
  Result<ActorRow> SessionActor(const Context& ctx, const std::string& token_hash, int32_t idle_seconds,
                                int32_t max_age_seconds) const;
  // Moves the session's last use to now (at most once a minute).
  Error TouchSession(const Context& ctx, const std::string& token_hash) const;
  Error EndSession(const Context& ctx, const std::string& token_hash) const;

  Result<ExecResult> CreateToken(const Context& ctx, int32_t account_id, const std::string& name,
                                 const std::string& role, const std::string& token_hash) const;
  // The actor of a token that is not revoked, its account enabled; NoRows otherwise.
  Result<ActorRow> TokenActor(const Context& ctx, const std::string& token_hash) const;
  Error TouchToken(const Context& ctx, int32_t token_id) const;
  Result<std::vector<TokenRow>> ListTokens(const Context& ctx, int32_t account_id) const;
  // Revokes the account's token `id`; no row affected when it is not theirs.
  Result<ExecResult> RevokeToken(const Context& ctx, int32_t id, int32_t account_id) const;

  Error RecordFailure(const Context& ctx, const std::string& username, const std::string& address) const;
  // Failures of the last `window_seconds` for the name, and for the address.
  Result<FailureCount> FailuresOfName(const Context& ctx, const std::string& username,
                                      int32_t window_seconds) const;
  Result<FailureCount> FailuresOfAddress(const Context& ctx, const std::string& address,
                                         int32_t window_seconds) const;
  // Drops failures older than a day.
  Error PruneFailures(const Context& ctx) const;

 private:
  DBTX* db_;
};

}  // namespace kez

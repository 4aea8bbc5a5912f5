/*
 * Holds the text of each sign-in statement and the AccountStatements methods that run them. Each
 * method passes its arguments to a runner helper over the shared DBTX, in the order of the
 * statement's placeholders. The helper depends on what the caller gets back: OneValue for one
 * scalar, One for one row, Many for a list, ExecResultOf for an ExecResult and Exec for only an
 * Error. The methods keep no state of their own beyond the DBTX pointer, so calls on one object do
 * not depend on each other's order.
 */
#include "db/statements/accounts.h"

#include <string_view>

#include "db/statements/runner.h"

namespace kez {
namespace {

// EXISTS always yields exactly one row holding 1 or 0, so this never comes back as NoRows; an
// account whose hash is the empty string counts as having no password.
constexpr std::string_view kSignInSetUp = "SELECT EXISTS(SELECT 1 FROM accounts WHERE password_hash <> '')";

// The "-- name:" line is sent with the query, and the server skips it as a comment because a blank
// follows the dashes. The LEFT JOIN keeps accounts whose user_id matches no users row. CONCAT
// gives NULL when either name part is NULL, and COALESCE then turns that into "". TRIM drops the
// joining space when one part is empty: first_name 'Ann' and last_name '' give 'Ann ' and then
// 'Ann'. "disabled <> 0" turns the stored value into 0 or 1 for the bool field.
constexpr std::string_view kFindAccount = R"sql(-- name: FindAccount :one
SELECT a.id, a.username, a.user_id, a.role, a.disabled <> 0 AS disabled, a.password_hash,
       COALESCE(TRIM(CONCAT(u.first_name, ' ', u.last_name)), '') AS full_name
FROM accounts a LEFT JOIN users u ON u.id = a.user_id
WHERE a.username = ?)sql";

// Same columns and joins as kFindAccount, looked up by id instead of by name.
constexpr std::string_view kGetAccount = R"sql(-- name: GetAccount :one
SELECT a.id, a.username, a.user_id, a.role, a.disabled <> 0 AS disabled, a.password_hash,
       COALESCE(TRIM(CONCAT(u.first_name, ' ', u.last_name)), '') AS full_name
FROM accounts a LEFT JOIN users u ON u.id = a.user_id
WHERE a.id = ?)sql";

// Every account in username order, with no limit.
constexpr std::string_view kListAccounts = R"sql(-- name: ListAccounts :many
SELECT a.id, a.username, a.user_id, a.role, a.disabled <> 0 AS disabled, a.password_hash,
       COALESCE(TRIM(CONCAT(u.first_name, ' ', u.last_name)), '') AS full_name
FROM accounts a LEFT JOIN users u ON u.id = a.user_id
ORDER BY a.username)sql";

// When several users rows share the username, ORDER BY id with LIMIT 1 picks the lowest id, so at
// most one value comes back.
constexpr std::string_view kFindUserID = "SELECT id FROM users WHERE username = ? ORDER BY id LIMIT 1";

// Only the name parts are bound; type and enabled are fixed here.
constexpr std::string_view kCreateUser =
    "INSERT INTO users (username, first_name, last_name, type, enabled) VALUES (?, ?, ?, 'user', 1)";

// Five placeholders: the fifth takes the hash a second time. An empty hash leaves password_changed
// NULL, and any other hash sets it to now (UTC, microseconds).
constexpr std::string_view kCreateAccount =
    R"sql(INSERT INTO accounts (username, user_id, password_hash, role, created, password_changed)
VALUES (?, ?, ?, ?, UTC_TIMESTAMP(6), IF(? = '', NULL, UTC_TIMESTAMP(6))))sql";

// Every new hash also moves password_changed to now.
constexpr std::string_view kSetPassword =
    "UPDATE accounts SET password_hash = ?, password_changed = UTC_TIMESTAMP(6) WHERE id = ?";

constexpr std::string_view kSetRole = "UPDATE accounts SET role = ? WHERE id = ?";

constexpr std::string_view kSetDisabled = "UPDATE accounts SET disabled = ? WHERE id = ?";

// Removes all of the account's session rows, whatever their age.
constexpr std::string_view kEndSessionsOf = "DELETE FROM account_sessions WHERE account_id = ?";

// created and last_seen start out equal; SessionActor measures its two windows from them.
constexpr std::string_view kCreateSession =
    R"sql(INSERT INTO account_sessions (token_hash, account_id, created, last_seen)
VALUES (?, ?, UTC_TIMESTAMP(6), UTC_TIMESTAMP(6)))sql";

// The constant '' and 0 columns give this row the same shape as kTokenActor's, so both fill
// ActorRow. Both windows count back from now. For example, with idle 1800 and max age 43200, a
// session created an hour ago but last seen 31 minutes ago fails the last_seen test and yields
// NoRows. Unlike kTokenActor, this also requires the account to still have a password.
constexpr std::string_view kSessionActor = R"sql(-- name: SessionActor :one
SELECT a.id AS account_id, a.user_id, a.username, a.role, '' AS token_role, 0 AS token_id
FROM account_sessions s JOIN accounts a ON a.id = s.account_id
WHERE s.token_hash = ? AND a.disabled = 0 AND a.password_hash <> ''
  AND s.last_seen > UTC_TIMESTAMP(6) - INTERVAL ? SECOND
  AND s.created > UTC_TIMESTAMP(6) - INTERVAL ? SECOND)sql";

// The 60-second condition means that repeated requests within a minute update no row. As a result,
// last_seen can lag behind the real last use by up to a minute, and SessionActor's idle window
// takes that lag into account.
constexpr std::string_view kTouchSession = R"sql(UPDATE account_sessions SET last_seen = UTC_TIMESTAMP(6)
WHERE token_hash = ? AND last_seen < UTC_TIMESTAMP(6) - INTERVAL 60 SECOND)sql";

constexpr std::string_view kEndSession = "DELETE FROM account_sessions WHERE token_hash = ?";

// Only the digest is stored; created is set by the server.
constexpr std::string_view kCreateToken =
    R"sql(INSERT INTO api_tokens (account_id, name, role, token_hash, created)
VALUES (?, ?, ?, ?, UTC_TIMESTAMP(6)))sql";

// Checks only revocation and whether the account is disabled. There is no age window and no
// password test, so a token keeps working for an account whose hash is empty.
constexpr std::string_view kTokenActor = R"sql(-- name: TokenActor :one
SELECT a.id AS account_id, a.user_id, a.username, a.role, t.role AS token_role, t.id AS token_id
FROM api_tokens t JOIN accounts a ON a.id = t.account_id
WHERE t.token_hash = ? AND t.revoked IS NULL AND a.disabled = 0)sql";

// A token that was never used (last_used NULL) is always updated; after that, at most once a
// minute.
constexpr std::string_view kTouchToken = R"sql(UPDATE api_tokens SET last_used = UTC_TIMESTAMP(6)
WHERE id = ? AND (last_used IS NULL OR last_used < UTC_TIMESTAMP(6) - INTERVAL 60 SECOND))sql";

// Times are cut to the minute. "revoked IS NOT NULL" is 0 for live tokens and 1 for revoked ones,
// so live tokens come first, newest first within each group. id DESC orders tokens created in the
// same microsecond.
constexpr std::string_view kListTokens = R"sql(-- name: ListTokens :many
SELECT id, name, role, DATE_FORMAT(created, '%Y-%m-%d %H:%i') AS created,
       COALESCE(DATE_FORMAT(last_used, '%Y-%m-%d %H:%i'), '') AS last_used, revoked IS NOT NULL AS revoked
FROM api_tokens WHERE account_id = ? ORDER BY revoked IS NOT NULL, created DESC, id DESC)sql";

// The account_id test makes another account's token match no row. "revoked IS NULL" keeps the
// first revocation time, so a second call affects 0 rows.
constexpr std::string_view kRevokeToken =
    "UPDATE api_tokens SET revoked = UTC_TIMESTAMP(6) WHERE id = ? AND account_id = ? AND revoked IS NULL";

// Each failure is a row of its own; the counts below count these rows.
constexpr std::string_view kRecordFailure =
    "INSERT INTO sign_in_failures (username, address, at) VALUES (?, ?, UTC_TIMESTAMP(6))";

// COUNT with no GROUP BY always returns one row. With no failures in the window, MAX(at) is NULL,
// so seconds_since_last becomes 0. For example, 0 failures gives failures 0 and seconds_since_last
// 0, never NoRows.
constexpr std::string_view kFailuresOfName = R"sql(-- name: FailuresOfName :one
SELECT COUNT(*) AS failures, COALESCE(TIMESTAMPDIFF(SECOND, MAX(at), UTC_TIMESTAMP(6)), 0) AS seconds_since_last
FROM sign_in_failures WHERE username = ? AND at > UTC_TIMESTAMP(6) - INTERVAL ? SECOND)sql";

// Same shape as kFailuresOfName, but keyed by the address.
constexpr std::string_view kFailuresOfAddress = R"sql(-- name: FailuresOfAddress :one
SELECT COUNT(*) AS failures, COALESCE(TIMESTAMPDIFF(SECOND, MAX(at), UTC_TIMESTAMP(6)), 0) AS seconds_since_last
FROM sign_in_failures WHERE address = ? AND at > UTC_TIMESTAMP(6) - INTERVAL ? SECOND)sql";

// The one-day cutoff is fixed in the text and takes no argument.
constexpr std::string_view kPruneFailures =
    "DELETE FROM sign_in_failures WHERE at < UTC_TIMESTAMP(6) - INTERVAL 1 DAY";

}  // namespace

// Expanded once for each row type that the readers below fill.
KEZ_DESCRIBE(AccountRow, KEZ_ACCOUNT_ROW_FIELDS)
KEZ_DESCRIBE(ActorRow, KEZ_ACTOR_ROW_FIELDS)
KEZ_DESCRIBE(TokenRow, KEZ_TOKEN_ROW_FIELDS)
KEZ_DESCRIBE(FailureCount, KEZ_FAILURE_COUNT_FIELDS)

Result<int32_t> AccountStatements::SignInSetUp(const Context& ctx) const {
  // The empty braces mean the statement takes no arguments.
  return runner::OneValue<int32_t>(*db_, ctx, kSignInSetUp, {});
}

Result<AccountRow> AccountStatements::FindAccount(const Context& ctx, const std::string& username) const {
  return runner::One<AccountRow>(*db_, ctx, kFindAccount, runner::Args(username));
}

Result<AccountRow> AccountStatements::GetAccount(const Context& ctx, int32_t id) const {
  return runner::One<AccountRow>(*db_, ctx, kGetAccount, runner::Args(id));
}

Result<std::vector<AccountRow>> AccountStatements::ListAccounts(const Context& ctx) const {
  return runner::Many<AccountRow>(*db_, ctx, kListAccounts, {});
}

Result<int32_t> AccountStatements::FindUserID(const Context& ctx, const std::string& username) const {
  return runner::OneValue<int32_t>(*db_, ctx, kFindUserID, runner::Args(username));
}

Result<ExecResult> AccountStatements::CreateUser(const Context& ctx, const std::string& username,
                                                 const std::string& first_name,
                                                 const std::string& last_name) const {
  return runner::ExecResultOf(*db_, ctx, kCreateUser, runner::Args(username, first_name, last_name));
}

Result<ExecResult> AccountStatements::CreateAccount(const Context& ctx, const std::string& username,
                                                    int32_t user_id, const std::string& password_hash,
                                                    const std::string& role) const {
  // password_hash is bound twice: the fourth value feeds the hash column and the fifth feeds the
  // IF that decides password_changed.
  return runner::ExecResultOf(*db_, ctx, kCreateAccount,
                              runner::Args(username, user_id, password_hash, role, password_hash));
}

Result<ExecResult> AccountStatements::SetPassword(const Context& ctx, int32_t id,
                                                  const std::string& password_hash) const {
  return runner::ExecResultOf(*db_, ctx, kSetPassword, runner::Args(password_hash, id));
}

Result<ExecResult> AccountStatements::SetRole(const Context& ctx, int32_t id, const std::string& role) const {
  return runner::ExecResultOf(*db_, ctx, kSetRole, runner::Args(role, id));
}

Result<ExecResult> AccountStatements::SetDisabled(const Context& ctx, int32_t id, bool disabled) const {
  // The flag goes to the column as the integer 1 or 0.
  int32_t value = disabled ? 1 : 0;
  return runner::ExecResultOf(*db_, ctx, kSetDisabled, runner::Args(value, id));
}

Error AccountStatements::EndSessionsOf(const Context& ctx, int32_t account_id) const {
  return runner::Exec(*db_, ctx, kEndSessionsOf, runner::Args(account_id));
}

Error AccountStatements::CreateSession(const Context& ctx, const std::string& token_hash,
                                       int32_t account_id) const {
  return runner::Exec(*db_, ctx, kCreateSession, runner::Args(token_hash, account_id));
}

Result<ActorRow> AccountStatements::SessionActor(const Context& ctx, const std::string& token_hash,
                                                 int32_t idle_seconds, int32_t max_age_seconds) const {
  // The two limits are bound in placeholder order: idle first, then age.
  return runner::One<ActorRow>(*db_, ctx, kSessionActor,
                               runner::Args(token_hash, idle_seconds, max_age_seconds));
}

Error AccountStatements::TouchSession(const Context& ctx, const std::string& token_hash) const {
  return runner::Exec(*db_, ctx, kTouchSession, runner::Args(token_hash));
}

Error AccountStatements::EndSession(const Context& ctx, const std::string& token_hash) const {
  return runner::Exec(*db_, ctx, kEndSession, runner::Args(token_hash));
}

Result<ExecResult> AccountStatements::CreateToken(const Context& ctx, int32_t account_id,
                                                  const std::string& name, const std::string& role,
                                                  const std::string& token_hash) const {
  return runner::ExecResultOf(*db_, ctx, kCreateToken, runner::Args(account_id, name, role, token_hash));
}

Result<ActorRow> AccountStatements::TokenActor(const Context& ctx, const std::string& token_hash) const {
  return runner::One<ActorRow>(*db_, ctx, kTokenActor, runner::Args(token_hash));
}

Error AccountStatements::TouchToken(const Context& ctx, int32_t token_id) const {
  return runner::Exec(*db_, ctx, kTouchToken, runner::Args(token_id));
}

Result<std::vector<TokenRow>> AccountStatements::ListTokens(const Context& ctx, int32_t account_id) const {
  return runner::Many<TokenRow>(*db_, ctx, kListTokens, runner::Args(account_id));
}

Result<ExecResult> AccountStatements::RevokeToken(const Context& ctx, int32_t id, int32_t account_id) const {
  // Callers can tell from the affected-row count whether anything was revoked.
  return runner::ExecResultOf(*db_, ctx, kRevokeToken, runner::Args(id, account_id));
}

Error AccountStatements::RecordFailure(const Context& ctx, const std::string& username,
                                       const std::string& address) const {
  return runner::Exec(*db_, ctx, kRecordFailure, runner::Args(username, address));
}

Result<FailureCount> AccountStatements::FailuresOfName(const Context& ctx, const std::string& username,
                                                       int32_t window_seconds) const {
  return runner::One<FailureCount>(*db_, ctx, kFailuresOfName, runner::Args(username, window_seconds));
}

Result<FailureCount> AccountStatements::FailuresOfAddress(const Context& ctx, const std::string& address,
                                                          int32_t window_seconds) const {
  return runner::One<FailureCount>(*db_, ctx, kFailuresOfAddress, runner::Args(address, window_seconds));
}

Error AccountStatements::PruneFailures(const Context& ctx) const {
  // The empty braces mean no arguments; the cutoff lives in the statement text.
  return runner::Exec(*db_, ctx, kPruneFailures, {});
}

}  // namespace kez

// The secrets of sign-in: password hashes (Argon2id through libsodium, whose
// stored text carries its own salt and cost, so a later cost still verifies
// older hashes), random tokens for browser sessions and API tokens, and the
// one-way digest under which a token is stored. Nothing here logs; no
// function puts a password or token into an error message. Every function is
// safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace kez::accounts {

// Bounds of an acceptable password, in bytes.
inline constexpr size_t kMinPasswordLength = 10;
inline constexpr size_t kMaxPasswordLength = 1024;

// The reason `password` is not acceptable as a new password, "" when it is.
std::string PasswordProblem(std::string_view password);

// The stored form of `password` ("$argon2id$..."); an error only when the
// machine cannot spare the memory the hash needs.
Result<std::string> HashPassword(std::string_view password);

// True when `password` is the one `stored` was made from. An empty or
// malformed `stored` never matches, but costs as much time as a real one, so
// the answer's timing does not tell whether an account exists.
bool VerifyPassword(std::string_view stored, std::string_view password);

// A new random token: `prefix` then 64 hexadecimal digits (32 random bytes).
std::string NewToken(std::string_view prefix);

// The hexadecimal SHA-256 of `token`, as stored and looked up.
std::string TokenDigest(std::string_view token);

}  // namespace kez::accounts

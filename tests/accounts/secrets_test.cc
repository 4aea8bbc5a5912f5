// Password hashes, tokens and roles: what a stored hash accepts, that the
// digest is the standard SHA-256 (so another program can compute it), and
// the password bounds that every way of setting a password shares.
#include "accounts/secrets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "accounts/roles.h"

namespace kez::accounts {
namespace {

TEST(PasswordHash, AcceptsOnlyItsOwnPassword) {
  auto [hash, err] = HashPassword("correct horse battery");
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_TRUE(hash.starts_with("$argon2id$")) << "Argon2id, in libsodium's text form";
  // The plaintext must not appear anywhere in the stored form.
  EXPECT_EQ(hash.find("correct horse"), std::string::npos);
  EXPECT_TRUE(VerifyPassword(hash, "correct horse battery"));
  // Every row must be refused: near misses, an empty stored hash even with an empty password, a
  // hash without the Argon2id marker, and a cut-off hash.
  struct Case {
    const char* what;
    std::string stored, password;
  } cases[] = {
      {"another password", hash, "correct horse batterY"},
      {"a prefix of it", hash, "correct horse"},
      {"empty password", hash, ""},
      {"no stored hash (no password set)", "", ""},
      {"no stored hash, any password", "", "correct horse battery"},
      {"a hash of another kind", "$2y$10$abcdefghijklmnopqrstuv", "correct horse battery"},
      {"a truncated hash", hash.substr(0, hash.size() / 2), "correct horse battery"},
  };
  for (const auto& c : cases) EXPECT_FALSE(VerifyPassword(c.stored, c.password)) << c.what;
}

// The same password hashed twice gives different texts because each hash carries its own salt, yet
// each still verifies.
TEST(PasswordHash, SaltsEachHash) {
  auto a = HashPassword("the same password");
  auto b = HashPassword("the same password");
  EXPECT_NE(a.value, b.value);
  EXPECT_TRUE(VerifyPassword(b.value, "the same password"));
}

// Both bounds are inclusive: the minimum and maximum lengths pass, and one character outside
// either fails; an empty result means no problem.
TEST(PasswordRules, Bounds) {
  EXPECT_NE(PasswordProblem(std::string(kMinPasswordLength - 1, 'x')), "");
  EXPECT_EQ(PasswordProblem(std::string(kMinPasswordLength, 'x')), "");
  EXPECT_EQ(PasswordProblem(std::string(kMaxPasswordLength, 'x')), "");
  EXPECT_NE(PasswordProblem(std::string(kMaxPasswordLength + 1, 'x')), "");
}

// A token is the prefix followed by 64 lowercase hex characters, and 100 draws with no repeat show
// it is random.
TEST(Tokens, RandomWithPrefixAndDigestIsSha256) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string token = NewToken("kez_");
    ASSERT_EQ(token.size(), 4u + 64u);
    EXPECT_TRUE(token.starts_with("kez_"));
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef", 4), std::string::npos) << token;
    EXPECT_TRUE(seen.insert(token).second) << "a token came twice";
  }
  // The expected text is the SHA-256 of "abc" in lowercase hex, so any standard implementation
  // computes the same digest.
  EXPECT_EQ(TokenDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Roles, NamesAndTheLesserOfTwo) {
  // Every role name parses back to its role; parsing is exact, so other capitalizations, short
  // forms and the empty text give nullopt.
  for (Role r : {Role::kReadOnly, Role::kStaff, Role::kAdministrator}) EXPECT_EQ(ParseRole(RoleName(r)), r);
  EXPECT_EQ(ParseRole("Administrator"), std::nullopt);
  EXPECT_EQ(ParseRole("admin"), std::nullopt);
  EXPECT_EQ(ParseRole(""), std::nullopt);
  // Lesser returns the lower role in the order read-only, staff, administrator, whichever argument
  // it comes in.
  EXPECT_EQ(Lesser(Role::kAdministrator, Role::kReadOnly), Role::kReadOnly);
  EXPECT_EQ(Lesser(Role::kStaff, Role::kAdministrator), Role::kStaff);
}

}  // namespace
}  // namespace kez::accounts

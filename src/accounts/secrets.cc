/*
 * Hashes and checks passwords with Argon2id, makes random hex tokens and their SHA-256 digests,
 * all through libsodium. Each public function calls EnsureSodium before touching the library.
 * VerifyPassword runs a real verification even when the stored value is unusable, using a hash of
 * a random password, so that case costs about as much time as a wrong password.
 */
#include "accounts/secrets.h"

#include <sodium.h>

#include <array>
#include <cstdlib>

namespace kez::accounts {
namespace {

void EnsureSodium() {
  // Idempotent and thread-safe; fails only when no random source exists.
  if (sodium_init() < 0) std::abort();
}

std::string Hex(const unsigned char* bytes, size_t n) {
  // sodium_bin2hex writes a terminating NUL, hence the extra byte, which pop_back then drops: 32
  // bytes give 64 hex characters.
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

// A hash of a password nobody has, verified when there is no real one so
// that an unknown name takes as long as a wrong password.
const std::string& DecoyHash() {
  // Built once, on the first call, from a random password that is never kept; static
  // initialisation makes the first call from several threads build it only once.
  static const std::string kDecoy = [] {
    std::string password = NewToken("decoy-");
    auto [hash, err] = HashPassword(password);
    return hash;
  }();
  return kDecoy;
}

}  // namespace

std::string PasswordProblem(std::string_view password) {
  if (password.size() < kMinPasswordLength) {
    return "A password needs at least " + std::to_string(kMinPasswordLength) + " characters.";
  }
  if (password.size() > kMaxPasswordLength) {
    return "A password may have at most " + std::to_string(kMaxPasswordLength) + " characters.";
  }
  return "";
}

Result<std::string> HashPassword(std::string_view password) {
  EnsureSodium();
  Result<std::string> out;
  std::array<char, crypto_pwhash_STRBYTES> stored{};
  if (crypto_pwhash_str_alg(stored.data(), password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    out.error = Error("the password could not be hashed: out of memory");
    return out;
  }
  out.value = stored.data();
  return out;
}

bool VerifyPassword(std::string_view stored, std::string_view password) {
  EnsureSodium();
  // A stored value counts only when it has the Argon2id prefix and fits in crypto_pwhash_STRBYTES,
  // a size that includes the NUL; anything else, including an empty string, is replaced by the
  // decoy for the verification.
  bool real = stored.starts_with("$argon2id$") && stored.size() < crypto_pwhash_STRBYTES;
  std::string text(real ? stored : std::string_view(DecoyHash()));
  bool match = crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
  // A match against the decoy still returns false, so only a real stored hash can succeed.
  return real && match;
}

std::string NewToken(std::string_view prefix) {
  EnsureSodium();
  std::array<unsigned char, 32> bytes{};
  // 32 random bytes become 64 hex characters after the prefix; the raw bytes are zeroed once they
  // are copied into text.
  randombytes_buf(bytes.data(), bytes.size());
  std::string out(prefix);
  out += Hex(bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return out;
}

std::string TokenDigest(std::string_view token) {
  EnsureSodium();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  // The digest is deterministic, so the same token always yields the same 64-character hex string.
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return Hex(digest.data(), digest.size());
}

}  // namespace kez::accounts

// SecretBox: seals short secrets (the mail relay's password) so that the
// database holds only ciphertext, under a key kept in a file outside the
// database. The key file holds 32 random bytes as 64 hex digits; it is made
// (mode 0600) the first time a secret is sealed, and every server of a
// cluster must read the same file, or it cannot open what another sealed.
//
// A sealed text is base64 of a fresh nonce followed by the secretbox
// ciphertext (XSalsa20-Poly1305), so equal secrets seal differently and a
// changed byte fails to open. Thread-safe: the key is read once, under a
// lock, and only read afterwards.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <string_view>

#include "core/error.h"

namespace kez::secrets {

class SecretBox {
 public:
  explicit SecretBox(std::string key_path) : key_path_(std::move(key_path)) {}

  // The sealed text; an error when the key file can be neither read nor made.
  Result<std::string> Seal(std::string_view secret) const;
  // The secret again; an error for a text this key did not seal, or that was
  // changed.
  Result<std::string> Open(std::string_view sealed) const;

  const std::string& key_path() const { return key_path_; }

 private:
  // Reads the key file, making it first when `create` and it does not exist.
  Error LoadKey(bool create) const;

  std::string key_path_;
  mutable std::mutex mu_;
  mutable bool loaded_ = false;
  mutable std::array<unsigned char, 32> key_{};
};

}  // namespace kez::secrets

/*
 * Seals and opens short secrets with libsodium's secretbox, under one key read lazily from a hex
 * key file. Seal and Open each take the mutex and then call LoadKey, which reads the file only
 * until loaded_ is set. Seal may first create the file with a fresh random key; Open never does,
 * so opening before any seal fails on a missing file. Sealed text is base64 of the nonce followed
 * by ciphertext and MAC, and Open splits it the same way.
 */
#include "secrets/secret_box.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kez::secrets {
namespace {

// Ties the library's key size to the 32-byte key_ array, and so to the 64 hex digits the file must
// hold.
static_assert(crypto_secretbox_KEYBYTES == 32);

constexpr size_t kKeyHexLength = crypto_secretbox_KEYBYTES * 2;

Error SystemError(const std::string& what, const std::string& path) {
  return Error(what + " " + path + ": " + std::strerror(errno));
}

Error EnsureSodium() {
  if (sodium_init() < 0) return Error("The cryptography library could not start");
  return {};
}

// Writes a new random key to `path`, failing when the file exists already.
Error MakeKeyFile(const std::string& path) {
  std::array<unsigned char, crypto_secretbox_KEYBYTES> key{};
  crypto_secretbox_keygen(key.data());
  std::array<char, kKeyHexLength + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
  sodium_memzero(key.data(), key.size());
  // O_EXCL makes the open fail with EEXIST when another process made the file first, so a key
  // already in use is never overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return SystemError("Cannot create the key file", path);
  std::string text(hex.data(), kKeyHexLength);
  text += '\n';
  sodium_memzero(hex.data(), hex.size());
  ssize_t written = ::write(fd, text.data(), text.size());
  bool synced = ::fsync(fd) == 0;
  ::close(fd);
  sodium_memzero(text.data(), text.size());
  // A short write or a failed fsync deletes the file, so no later read finds a partial key.
  if (written != static_cast<ssize_t>(kKeyHexLength + 1) || !synced) {
    ::unlink(path.c_str());
    return Error("Cannot write the key file " + path);
  }
  return {};
}

}  // namespace

Error SecretBox::LoadKey(bool create) const {
  if (loaded_) return {};
  if (Error err = EnsureSodium(); !err.ok()) return err;
  int fd = ::open(key_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    Error made = MakeKeyFile(key_path_);
    // Another server of the cluster may have made it at the same moment.
    if (!made.ok() && errno != EEXIST) return made;
    fd = ::open(key_path_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return SystemError("Cannot read the key file", key_path_);
  // Leaves room for 64 digits plus CR and LF. With a trailing "\r\n" all 66 bytes are read and
  // trimmed to 64, while a 65th byte that is not a line end leaves the length wrong and the key is
  // refused.
  std::array<char, kKeyHexLength + 2> text{};
  ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  // A failed read (n < 0) counts as an empty file and fails the length check.
  size_t length = n > 0 ? static_cast<size_t>(n) : 0;
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  size_t decoded = 0;
  bool ok = length == kKeyHexLength &&
            sodium_hex2bin(key_.data(), key_.size(), text.data(), length, nullptr, &decoded, nullptr) == 0 &&
            decoded == key_.size();
  sodium_memzero(text.data(), text.size());
  if (!ok) return Error("The key file " + key_path_ + " does not hold a key (64 hex digits)");
  // Set only after a whole key decoded, so a failure is tried again on the next call.
  loaded_ = true;
  return {};
}

Result<std::string> SecretBox::Seal(std::string_view secret) const {
  std::lock_guard lock(mu_);
  if (Error err = LoadKey(true); !err.ok()) return {{}, err};
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                        key_.data());
  // The encoded length counts a terminating NUL, which the resize to strlen then drops.
  std::string out(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return {std::move(out), {}};
}

Result<std::string> SecretBox::Open(std::string_view sealed) const {
  std::lock_guard lock(mu_);
  if (Error err = LoadKey(false); !err.ok()) return {{}, err};
  std::vector<unsigned char> box(sealed.size());
  size_t length = 0;
  // Decoded base64 is shorter than its text, so box is large enough. Anything shorter than nonce
  // plus MAC is refused, which also keeps the subtractions below from going below zero.
  if (sodium_base642bin(box.data(), box.size(), sealed.data(), sealed.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return {{}, Error("The stored secret is not a sealed text")};
  }
  const unsigned char* nonce = box.data();
  const size_t cipher_length = length - crypto_secretbox_NONCEBYTES;
  std::string plain(cipher_length - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 box.data() + crypto_secretbox_NONCEBYTES, cipher_length, nonce,
                                 key_.data()) != 0) {
    return {{},
            Error("The stored secret does not open with the key in " + key_path_ +
                  " (was it sealed under another key?)")};
  }
  return {std::move(plain), {}};
}

}  // namespace kez::secrets

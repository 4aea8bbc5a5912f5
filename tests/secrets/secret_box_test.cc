// Sealing the relay's password: a round trip, a key file made 0600 on first
// use and shared by every box that reads it, and texts that another key
// sealed, that were changed, or that are no sealed text at all refused.
#include "secrets/secret_box.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace kez::secrets {
namespace {

class SecretBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kez-secret-box.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(SecretBoxTest, SealsUnderAKeyFileMadeOnFirstUse) {
  const std::string key = dir_ + "/mail.key";
  SecretBox box(key);
  EXPECT_FALSE(box.Open("anything").error.ok());  // opening never makes a key
  EXPECT_FALSE(std::filesystem::exists(key));

  auto [sealed, err] = box.Seal("pässword");
  ASSERT_TRUE(err.ok()) << err.message();
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(sealed.find("pässword"), std::string::npos);
  EXPECT_NE(box.Seal("pässword").value, sealed);  // a fresh nonce each time

  // Another server reading the same file opens it.
  SecretBox other(key);
  auto [plain, open_err] = other.Open(sealed);
  ASSERT_TRUE(open_err.ok()) << open_err.message();
  EXPECT_EQ(plain, "pässword");
  EXPECT_EQ(other.Open(box.Seal("").value).value, "");
}

TEST_F(SecretBoxTest, RefusesWhatItCannotOpen) {
  SecretBox box(dir_ + "/a.key");
  SecretBox stranger(dir_ + "/b.key");
  const std::string sealed = box.Seal("secret").value;
  ASSERT_FALSE(sealed.empty());
  std::string changed = sealed;
  changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* label;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"another key", stranger.Seal("secret").value, "does not open"},
      {"changed", changed, "does not open"},
      {"not base64", "###", "not a sealed text"},
      {"too short", "AAAA", "not a sealed text"},
  };
  for (const Case& c : cases) {
    auto [plain, err] = box.Open(c.text);
    ASSERT_FALSE(err.ok()) << c.label;
    EXPECT_NE(err.message().find(c.message), std::string::npos) << c.label << ": " << err.message();
  }
}

TEST_F(SecretBoxTest, AKeyFileThatHoldsNoKeyIsRefused) {
  const std::string key = dir_ + "/bad.key";
  std::ofstream(key) << "not a key\n";
  auto [sealed, err] = SecretBox(key).Seal("x");
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.message().find("does not hold a key"), std::string::npos) << err.message();
}

}  // namespace
}  // namespace kez::secrets

// Uploaded file names back as the person wrote them.
#include "core/client_file_name.h"

#include <gtest/gtest.h>

namespace kez {
namespace {

TEST(ClientFileName, UndoesWhatBrowsersDoToANameAndNothingElse) {
  const struct {
    const char* sent;
    // Only %22, %0A and %0D are decoded, with hex in either case; other escapes and a cut-off %
    // stay as sent, and non-ASCII text passes through.
    const char* name;
  } cases[] = {
      {"Angebot.pdf", "Angebot.pdf"},
      {"C:\\fakepath\\Angebot.pdf", "Angebot.pdf"},
      {"c:\\FAKEPATH\\Angebot.pdf", "Angebot.pdf"},
      {"D:\\docs\\Angebot.pdf", "D:\\docs\\Angebot.pdf"},
      {"Offer %22final%22.pdf", "Offer \"final\".pdf"},
      {"two%0Alines%0d.txt", "two\nlines\r.txt"},
      {"100%25 %41 sure.txt", "100%25 %41 sure.txt"},
      {"ends in %2", "ends in %2"},
      {"%22", "\""},
      {"Übersicht – 報告.pdf", "Übersicht – 報告.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientFileName(c.sent), c.name) << c.sent;
}

}  // namespace
}  // namespace kez

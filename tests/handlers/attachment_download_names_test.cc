// The headers of an attachment download: the file name in both forms of
// the disposition, the content types that may go out as recorded, and the
// stored names that are allowed to name a file.
#include <gtest/gtest.h>

#include "handlers/attachment_download.h"

namespace kez {
namespace {

// The quoted filename is an ASCII fallback where each non-ASCII character, invalid byte, quote,
// backslash, slash, percent sign, CR or LF becomes "_". Ö (2 bytes) and € (3 bytes) each give one
// "_", while \xff\xfe gives two. The filename* form percent-encodes UTF-8 bytes, but still turns
// backslashes, slashes and invalid bytes into "_". An empty name becomes "attachment".
TEST(AttachmentDownloadNames, DispositionKeepsTheNameAndCannotBreakTheHeader) {
  struct Case {
    std::string name, want;
  } cases[] = {
      {"price list.pdf", R"(attachment; filename="price list.pdf"; filename*=UTF-8''price%20list.pdf)"},
      {"Ölpumpe €.pdf",
       "attachment; filename=\"_lpumpe _.pdf\"; filename*=UTF-8''%C3%96lpumpe%20%E2%82%AC.pdf"},
      {"a\"b\\c.txt", R"(attachment; filename="a_b_c.txt"; filename*=UTF-8''a%22b_c.txt)"},
      {"x\r\nSet-Cookie: y",
       R"(attachment; filename="x__Set-Cookie: y"; filename*=UTF-8''x__Set-Cookie%3A%20y)"},
      {"../../etc/passwd", R"(attachment; filename=".._.._etc_passwd"; filename*=UTF-8''.._.._etc_passwd)"},
      {"100%.csv", R"(attachment; filename="100_.csv"; filename*=UTF-8''100%25.csv)"},
      {"bad\xff\xfe.bin", R"(attachment; filename="bad__.bin"; filename*=UTF-8''bad__.bin)"},
      {"", R"(attachment; filename="attachment"; filename*=UTF-8''attachment)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AttachmentDisposition(c.name), c.want);
  }
}

// Recorded types are lowercased and stripped of parameters. Types a browser would render or run
// (HTML, SVG, XHTML, JavaScript) and any malformed or empty type go out as
// application/octet-stream.
TEST(AttachmentDownloadNames, OnlyTypesThatBrowsersDoNotRunGoOutAsRecorded) {
  struct Case {
    std::string recorded, sent;
  } cases[] = {
      {"application/pdf", "application/pdf"},
      {"Image/PNG", "image/png"},
      {"text/plain; charset=utf-8", "text/plain"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"text/html", "application/octet-stream"},
      {"image/svg+xml", "application/octet-stream"},
      {"application/xhtml+xml", "application/octet-stream"},
      {"text/javascript", "application/octet-stream"},
      {"application/vnd.openxmlformats-officedocument.<script>", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    EXPECT_EQ(DownloadContentType(c.recorded), c.sent);
  }
}

// A bare name is kept, and one leading "attachments_files/" is stripped. "..data" is accepted
// because only the whole names "." and ".." are refused.
TEST(AttachmentDownloadNames, StoredNamesStayInsideTheDirectory) {
  EXPECT_EQ(StoredFileName("1700000000_list.xlsx").value_or("-"), "1700000000_list.xlsx");
  EXPECT_EQ(StoredFileName("attachments_files/hmt.pdf").value_or("-"), "hmt.pdf");
  EXPECT_EQ(StoredFileName("..data").value_or("-"), "..data");
  // Any remaining slash, an empty or dot name left after the prefix, or an embedded NUL refuses
  // the name; the three-byte string_view keeps the NUL, which a C string would end at.
  const std::string_view refused_names[] = {"",
                                            ".",
                                            "..",
                                            "../x",
                                            "a/b",
                                            "/etc/passwd",
                                            "attachments_files/",
                                            "attachments_files/../x",
                                            "attachments_files/..",
                                            std::string_view("a\0b", 3)};
  for (std::string_view refused : refused_names) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(StoredFileName(refused).has_value());
  }
}

}  // namespace
}  // namespace kez

// The writer's geometry and failure rules, read back from the saved file:
// where cell texts land, how multi-line cells break, the automatic page
// break, the total-pages alias, and what a failure leaves behind.
#include "pdf/writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pdf_reader.h"

namespace kez::pdf {
namespace {

using testing::Find;
using testing::Page;
using testing::ReadPages;
using testing::TempDir;
using testing::Word;

// Allowed gap, in mm, between where a word's box is read back and where the layout puts it.
constexpr double kTolerance = 0.3;  // mm

// Unlike Generator::Save, Writer::Save takes the full path.
std::vector<Page> SaveAndRead(Writer& writer, const TempDir& dir) {
  const std::string path = dir.str() + "/out.pdf";
  const Error err = writer.Save(path);
  EXPECT_TRUE(err.ok()) << err.message();
  return ReadPages(path);
}

double MidY(const Word& w) { return (w.y_min + w.y_max) / 2; }

TEST(PdfWriter, CellTextSitsInsideItsCellByAlignment) {
  struct Case {
    const char* text;
    double w;
    Align align;
    double want_edge;  // the left edge, centre or right edge of the text
  };
  // Each cell starts at x 50 and is 60 mm wide, spanning 50-110. Left text starts 1 mm in at 51,
  // centred text is centred on 80, and right text ends 1 mm short at 109. Width 0 stretches the
  // cell to the right margin at 200, so its text ends at 199.
  const Case cases[] = {
      {"Left", 60, Align::kLeft, 51},
      {"Centre", 60, Align::kCenter, 80},
      {"Right", 60, Align::kRight, 109},
      {"Margin", 0, Align::kRight, 199},  // width 0 reaches the right margin
  };
  TempDir dir;
  Writer writer;
  writer.AddPage();
  writer.SetFont(FontStyle::kRegular, 10);
  for (size_t i = 0; i < std::size(cases); ++i) {
    writer.SetXY(50, 100 + 10 * i);
    writer.Cell(cases[i].w, 8, cases[i].text, {.border = true, .align = cases[i].align});
    // Cell moves x to the cell's right edge and leaves y alone unless ends_line is set.
    EXPECT_DOUBLE_EQ(writer.x(), cases[i].w == 0 ? 200 : 110);
    EXPECT_DOUBLE_EQ(writer.y(), 100 + 10 * i);
  }
  // The last cell was drawn at y 130. Ending a line returns x to the left margin and moves y down
  // by the 8 mm height, to 138.
  writer.Cell(20, 8, "", {.ends_line = true});
  EXPECT_DOUBLE_EQ(writer.x(), Writer::kMargin);
  EXPECT_DOUBLE_EQ(writer.y(), 138);

  const std::vector<Page> pages = SaveAndRead(writer, dir);
  ASSERT_EQ(pages.size(), 1u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Word* word = Find(pages[0], c.text);
    ASSERT_NE(word, nullptr) << c.text;
    const double edge = c.align == Align::kLeft    ? word->x_min
                        : c.align == Align::kRight ? word->x_max
                                                   : (word->x_min + word->x_max) / 2;
    EXPECT_NEAR(edge, c.want_edge, kTolerance) << c.text;
    EXPECT_GT(MidY(*word), 100 + 10 * i) << c.text;
    EXPECT_LT(MidY(*word), 108 + 10 * i) << c.text;
  }
}

TEST(PdfWriter, MultiCellBreaksAtLineFeedsAndBlanksAndEndsAtTheLeftMargin) {
  TempDir dir;
  Writer writer;
  writer.AddPage();
  writer.SetFont(FontStyle::kRegular, 10);
  writer.SetXY(20, 50);
  // In 30 mm two of the long words never fit on one line; a closing line
  // feed adds no line, an empty line between two feeds does.
  writer.MultiCell(30, 5, "a b c\r\nPressure Transmitter\n\nSupercalifragilisticexpialidocious end\n");
  EXPECT_DOUBLE_EQ(writer.x(), Writer::kMargin);
  // There are six lines of 5 mm: a b c (the CR LF counts once), Pressure, Transmitter, the empty
  // line, the long word alone, and end.
  EXPECT_DOUBLE_EQ(writer.y(), 50 + 6 * 5);
  writer.SetXY(20, 100);
  writer.MultiCell(30, 5, "");
  EXPECT_DOUBLE_EQ(writer.y(), 105) << "an empty text still takes one line";

  const std::vector<Page> pages = SaveAndRead(writer, dir);
  ASSERT_EQ(pages.size(), 1u);
  struct Placed {
    const char* text;
    int line;
    bool starts_line;
  };
  const Placed placed[] = {{"a", 0, true},
                           {"c", 0, false},
                           {"Pressure", 1, true},
                           {"Transmitter", 2, true},
                           {"Supercalifragilisticexpialidocious", 4, true},
                           {"end", 5, true}};
  for (const Placed& p : placed) {
    const Word* word = Find(pages[0], p.text);
    ASSERT_NE(word, nullptr) << p.text;
    EXPECT_GT(MidY(*word), 50 + 5 * p.line) << p.text;
    EXPECT_LT(MidY(*word), 55 + 5 * p.line) << p.text;
    if (p.starts_line) {
      // Lines start 1 mm inside the cell's left edge at 20, not at the margin where the cursor
      // ends.
      EXPECT_NEAR(word->x_min, 21, kTolerance) << p.text;
    }
  }
}

TEST(PdfWriter, CellThatWouldReachBelowTheBreakLineStartsANewPage) {
  struct Case {
    double y;
    bool auto_break;
    size_t want_page;
    double want_y;
  };
  const Case cases[] = {
      {272, true, 0, 272},   // bottom edge exactly at 277
      {272.5, true, 1, 10},  // bottom edge past 277: top of a new page, same x
      {285, false, 0, 285},  // a footer's cell stays where it is put
  };
  for (const Case& c : cases) {
    TempDir dir;
    Writer writer;
    writer.AddPage();
    // With automatic breaking off, the cell is drawn where it is put, even below the 277 break
    // line.
    writer.SetAutoPageBreak(c.auto_break);
    writer.SetXY(30, c.y);
    writer.Cell(40, 5, "moved", {.ends_line = true});
    const std::vector<Page> pages = SaveAndRead(writer, dir);
    ASSERT_EQ(pages.size(), c.want_page + 1) << c.y;
    const Word* word = Find(pages[c.want_page], "moved");
    ASSERT_NE(word, nullptr) << c.y;
    // x_min 31 is the cell's x of 30 plus 1 mm of padding, on whichever page the cell ended up.
    EXPECT_NEAR(word->x_min, 31, kTolerance) << c.y;
    EXPECT_GT(MidY(*word), c.want_y) << c.y;
    EXPECT_LT(MidY(*word), c.want_y + 5) << c.y;
  }
}

TEST(PdfWriter, TotalPagesAliasIsReplacedOnEveryPage) {
  TempDir dir;
  Writer writer;
  writer.AddPage();
  writer.Cell(0, 5, "page 1 of {nb}", {.ends_line = true});
  writer.AddPage();
  writer.AddPage();
  // Both aliases in one cell are replaced. The first page's alias also gets the count, though that
  // count is reached only after it was drawn.
  writer.Cell(0, 5, "{nb}/{nb}", {.ends_line = true});
  const std::vector<Page> pages = SaveAndRead(writer, dir);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(testing::AllText(pages[0]), "page 1 of 3");
  EXPECT_EQ(testing::AllText(pages[2]), "3/3");
}

TEST(PdfWriter, FirstFailureSilencesDrawingAndSaveWritesNothing) {
  TempDir dir;
  const std::string not_png = dir.str() + "/logo.png";
  std::ofstream(not_png) << "not an image";
  struct Case {
    const char* name;
    void (*draw)(Writer&, const std::string& image);
    const char* want;
  };
  // There are three ways to fail: drawing with no page, an image path that does not exist, and a
  // file that is not a PNG. Each wanted message is a substring of what Save returns.
  const Case cases[] = {
      {"drawing before the first page", [](Writer& w, const std::string&) { w.Cell(10, 5, "x"); },
       "before the first page"},
      {"missing image",
       [](Writer& w, const std::string&) {
         w.AddPage();
         w.Image("no/such/logo.png", 10, 10, 20, "");
       },
       "no/such/logo.png: No such file or directory"},
      {"damaged image",
       [](Writer& w, const std::string& image) {
         w.AddPage();
         w.Image(image, 10, 10, 20, "https://example.org");
       },
       "read image"},
  };
  for (const Case& c : cases) {
    Writer writer;
    c.draw(writer, not_png);
    const int pages = writer.PageCount();
    // After the failure, AddPage adds no page and Cell draws nothing, so the count stays as it
    // was.
    writer.AddPage();
    writer.Cell(10, 5, "after");
    EXPECT_EQ(writer.PageCount(), pages) << c.name << ": no page after a failure";
    const Error err = writer.Save(dir.str() + "/out.pdf");
    // Save returns the first error, and the directory check below shows no case writes a file.
    EXPECT_NE(err.message().find(c.want), std::string::npos) << c.name << ": " << err.message();
  }
  // Only the prepared logo.png remains, so no failed save left an out.pdf or a temporary file.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"logo.png"});
}

TEST(PdfWriter, SaveReplacesAFileWholeAndLeavesNoTemporaryFiles) {
  TempDir dir;
  const std::string path = dir.str() + "/doc.pdf";
  for (const char* text : {"first", "second"}) {
    Writer writer;
    writer.AddPage();
    writer.Cell(0, 5, text);
    ASSERT_TRUE(writer.Save(path).ok());
  }
  // The second save replaced the first file whole: its only page reads second.
  EXPECT_EQ(testing::AllText(ReadPages(path).at(0)), "second");

  // The target is a directory: renaming over it fails, and the temporary
  // file goes too.
  std::filesystem::create_directory(dir.path() / "taken.pdf");
  Writer writer;
  writer.AddPage();
  EXPECT_FALSE(writer.Save(dir.str() + "/taken.pdf").ok());
  // The failed save left nothing beside the two entries already there.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"doc.pdf", "taken.pdf"}));

  Writer nowhere;
  nowhere.AddPage();
  const Error err = nowhere.Save(dir.str() + "/missing/doc.pdf");
  // A missing parent directory is reported with the system's message.
  EXPECT_NE(err.message().find("No such file or directory"), std::string::npos) << err.message();
}

}  // namespace
}  // namespace kez::pdf

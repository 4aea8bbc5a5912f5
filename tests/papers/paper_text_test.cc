// The five kinds of paper read back as text: every figure the page shows is
// on paper, and each kind has what it needs and nothing it must not show.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "papers/draw.h"
#include "papers/paper_tools.h"
#include "support/pdf_text.h"

namespace kez::papers {
namespace {

using kez::testing::PdfBytesText;
using kez::testing::PdfText;
using testing::SamplePaper;
using testing::SavePdf;
using testing::SavePictures;

// One paper kind, with the texts it must contain and the texts it must not. The test adds to shown
// the lines that every kind shares.
struct KindCase {
  const char* name;
  PaperKind kind;
  std::vector<std::string> shown;
  std::vector<std::string> absent;
};

// The sample's figures: 4 × $125.00 less 10 % = $450.00; 2 × $80.50 less
// $11.00 = $150.00; the $42.00 option and the TBA line count for nothing.
const std::vector<std::string> kFigures = {"$125.00", "10%",     "$450.00", "$80.50", "-$11.00",
                                           "$150.00", "$42.00",  "TBA",     "Option", "Subtotal",
                                           "$600.00", "GST 10%", "$60.00",  "$660.00"};
// The customer's name, contact, postcode line and city. Kinds addressed to the customer check all
// four.
const std::vector<std::string> kParty = {"Zakład Wodny Łódź", "Attention: Zoë Ørsted", "90-001 Łódź",
                                         "São Paulo"};

class PaperKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(PaperKindTest, ShowsWhatTheKindNeeds) {
  const KindCase& c = GetParam();
  auto [drawn, err] = DrawPaper(SamplePaper(c.kind));
  ASSERT_TRUE(err.ok()) << err.message();
  // missing lists the characters the font could not draw, and the sample must need none.
  EXPECT_TRUE(drawn.missing.empty());
  const std::string path = SavePdf(drawn.pdf, c.name);
  // SavePictures returns a count that must equal the drawn page count.
  EXPECT_EQ(SavePictures(path, c.name), drawn.pages);
  // Each overlapping pair of word boxes is reported on its own, so a failure shows which words
  // collide.
  for (const auto& [a, b] : kez::testing::OverlappingWords(kez::testing::PdfWords(path))) {
    ADD_FAILURE() << "\"" << a.text << "\" overlaps \"" << b.text << "\"";
  }
  const std::string text = PdfText(path);
  std::vector<std::string> shown = c.shown;
  // Header and line-item texts every kind shares, including the numbering of a one-page paper.
  shown.insert(shown.end(),
               {"QX-1042", "Revision", "7 March 2024", "Kestrel Instruments Pty Ltd", "ABN 51 824 753 556",
                "Pressure gauge 100 mm", "Glycerine filled", "0–16 bar", "Page 1 of 1", "PO 77-Zürich"});
  for (const std::string& s : shown)
    EXPECT_NE(text.find(s), std::string::npos) << s << " missing in\n" << text;
  for (const std::string& s : c.absent)
    EXPECT_EQ(text.find(s), std::string::npos) << s << " shown in\n" << text;
}

// a is taken by value, so nested Join calls can build a case's list in one expression without
// changing the constants.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The sample's totals add up as 450 + 150 = 600 subtotal, 10% GST of 60 and 660 in all. The
// packing list shows no prices, and the purchase order leaves out the customer's name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PaperKindTest,
    ::testing::Values(
        KindCase{"quote",
                 PaperKind::kQuote,
                 Join(Join({"Quote", "Valid until", "6 April 2024", "Bill to"}, kFigures), kParty),
                 {"Tax invoice", "Due date", "BSB"}},
        KindCase{"order-ack",
                 PaperKind::kOrderAck,
                 Join(Join({"Order acknowledgement", "Ship to"}, kFigures), kParty),
                 {"Valid until", "Due date", "BSB"}},
        KindCase{"invoice",
                 PaperKind::kInvoice,
                 Join(Join({"Tax invoice", "Issue date", "Due date", "21 March 2024", "14 days",
                            "Coastal Bank", "BSB 065-123", "Account 10987654", "Total including GST"},
                           kFigures),
                      kParty),
                 {"Valid until"}},
        KindCase{"packing-list",
                 PaperKind::kPackingList,
                 {"Packing list", "Zakład Wodny Łódź", "Ship to", "São Paulo", "Ball valve DN50", "Option"},
                 {"$", "Subtotal", "GST", "TBA", "Unit price", "Bill to"}},
        KindCase{"purchase-order",
                 PaperKind::kPurchaseOrder,
                 Join({"Purchase order", "To", "Hydro Pumps GmbH", "Deliver to", "Attention: Zoë Ørsted"},
                      kFigures),
                 {"Zakład", "Bill to", "Due date"}}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
      // gtest parameter names may hold only letters, digits and underscores, so hyphens become
      // underscores.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST(PaperTextTest, WithoutGstSaysGstFree) {
  Paper paper = SamplePaper(PaperKind::kInvoice);
  // The three totals change together so the paper stays consistent: no GST, and a total equal to
  // the subtotal.
  paper.totals.gst = false;
  paper.totals.gst_cents = 0;
  paper.totals.total_cents = paper.totals.subtotal_cents;
  auto [drawn, err] = DrawPaper(paper);
  ASSERT_TRUE(err.ok()) << err.message();
  const std::string text = PdfText(SavePdf(drawn.pdf, "invoice-gst-free"));
  EXPECT_NE(text.find("GST-free"), std::string::npos) << text;
  EXPECT_EQ(text.find("GST 10%"), std::string::npos) << text;
  EXPECT_EQ(text.find("Total including GST"), std::string::npos) << text;
}

TEST(PaperTextTest, CharactersTheFontLacksPrintAsAVisibleMarkAndAreReported) {
  Paper paper = SamplePaper(PaperKind::kQuote);
  paper.party.name = "東京 Trading";
  // \xFF never occurs in UTF-8, so it is read as the replacement character U+FFFD.
  paper.lines[0].title = std::string("Gauge \xFF broken");
  auto [drawn, err] = DrawPaper(paper);
  ASSERT_TRUE(err.ok()) << err.message();
  // Missing characters are reported in order of appearance, and U+FFFD itself is missing from the
  // font.
  EXPECT_EQ(drawn.missing, (std::vector<char32_t>{U'東', U'京', U'\uFFFD'}));
  const std::string text = PdfText(SavePdf(drawn.pdf, "missing-glyphs"));
  // Each missing character is drawn as U+FFFD, so the two ideographs become two marks.
  EXPECT_NE(text.find("\uFFFD\uFFFD Trading"), std::string::npos) << text;
  EXPECT_NE(text.find("Gauge \uFFFD broken"), std::string::npos) << text;
}

// Requests draw side by side: the font face and the logo are shared, each
// document is its own. Every thread's paper must come out whole and alike.
TEST(PaperTextTest, PapersDrawnAtOnceOnSeveralThreadsAreAlike) {
  DrawOptions options;
  // The logo comes from the source tree, so every thread draws the same image.
  options.logo_path = std::string(KEZ_SOURCE_DIR) + "/static/images/kezlogosmall.png";
  const Paper paper = SamplePaper(PaperKind::kInvoice);
  std::vector<std::string> texts(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&, i] {
      auto [drawn, err] = DrawPaper(paper, options);
      // Each thread writes only its own slot. A failure stores the error text so that it shows in
      // the comparison.
      texts[i] = err.ok() ? PdfBytesText(drawn.pdf) : err.message();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_NE(texts[0].find("$660.00"), std::string::npos) << texts[0];
  // Every thread's text must equal the first one, which must hold the invoice total.
  for (const std::string& text : texts) EXPECT_EQ(text, texts[0]);
}

TEST(PaperTextTest, FileNameIsNumberAndRevision) {
  Paper paper;
  paper.number = "INV 7/ü";
  paper.revision = 3;
  // The number is used unchanged, slash and non-ASCII included.
  EXPECT_EQ(PaperFileName(paper), "INV 7/ü-r3.pdf");
  paper.number = "";
  paper.revision = 0;
  // An empty number falls back to document, and revision 0 still gets its suffix.
  EXPECT_EQ(PaperFileName(paper), "document-r0.pdf");
}

TEST(PaperTextTest, MissingFontIsAnError) {
  auto [face, err] = FontFace::Load("/nonexistent/font.ttf");
  ASSERT_FALSE(err.ok());
  // The error names the path that failed to load.
  EXPECT_NE(err.message().find("/nonexistent/font.ttf"), std::string::npos);
}

}  // namespace
}  // namespace kez::papers

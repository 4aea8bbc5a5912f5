// The laid-out paper as word boxes: a long document (60 lines, long titles,
// a description longer than a page, a word wider than its cell, names in
// several scripts) has no two words over each other on any page, repeats
// the table header and numbers every page, and gives back every name.
// Long company names and numbers push the running head and the footer
// onto their other arrangements.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "papers/draw.h"
#include "papers/paper_tools.h"
#include "support/pdf_text.h"

namespace kez::papers {
namespace {

using kez::testing::PdfText;
using kez::testing::PdfWords;
using kez::testing::WordBox;
using testing::SamplePaper;
using testing::SavePdf;
using testing::SavePictures;

const std::vector<std::string> kNames = {"Łódź", "Zürich", "Ørsted", "São Paulo", "Ελλάδα"};

Paper LongPaper() {
  Paper paper = SamplePaper(PaperKind::kInvoice);
  const PaperLine priced = paper.lines[0];
  paper.lines.clear();
  for (int i = 1; i <= 60; ++i) {
    PaperLine line = priced;
    line.item_number = std::to_string(i);
    line.quantity = i % 7 == 0 ? "1200 m" : std::to_string(i);
    line.title = "Line " + std::to_string(i) + " " + kNames[i % kNames.size()] +
                 " stainless steel pressure transmitter with flush diaphragm and a very long "
                 "title that has to wrap over several lines of its cell";
    line.description =
        i % 2 ? "Range 0–400 bar, 4–20 mA, G½\" process connection, for " + kNames[(i + 2) % 5] : "";
    line.option = i % 10 == 0;
    if (i % 9 == 0) {
      line.priced = false;
      line.text_price = "TBA";
    }
    paper.lines.push_back(line);
  }
  // A word no cell can hold, and a description longer than a page.
  paper.lines[4].title = "MODEL-" + std::string(120, 'X');
  std::string manual;
  for (int i = 0; i < 140; ++i)
    manual += "Step " + std::to_string(i) + ": check the seal of " + kNames[i % 5] + ".\n";
  paper.lines[20].description = manual;
  paper.comments = "Deliver to Ελλάδα depot.";
  // Long enough that the running head and the footer cannot hold everything
  // on one line.
  paper.company.name = "Kestrel Precision Instruments and Process Control Engineering Pty Ltd";
  paper.number = "INV-2024-000123-ΕΛΛ";
  return paper;
}

TEST(PaperLayoutTest, LongDocumentHasNoOverlappingWordsAndNumbersEveryPage) {
  auto [drawn, err] = DrawPaper(LongPaper());
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_GE(drawn.pages, 4);
  const std::string path = SavePdf(drawn.pdf, "long-invoice");
  SavePictures(path, "long-invoice");

  const std::vector<WordBox> words = PdfWords(path);
  ASSERT_FALSE(words.empty());
  std::map<int, std::vector<const WordBox*>> pages;
  for (const WordBox& w : words) pages[w.page].push_back(&w);
  EXPECT_EQ(static_cast<int>(pages.size()), drawn.pages);
  const auto overlaps = kez::testing::OverlappingWords(words);
  for (size_t i = 0; i < overlaps.size() && i < 5; ++i) {
    ADD_FAILURE() << "page " << overlaps[i].first.page << ": \"" << overlaps[i].first.text << "\" overlaps \""
                  << overlaps[i].second.text << "\"";
  }
  EXPECT_TRUE(overlaps.empty());
  for (const auto& [page, on_page] : pages) {
    // Every page shows the table header, its number and the page count.
    bool header = false, numbered = false;
    const std::string of = std::to_string(drawn.pages);
    for (size_t i = 0; i + 3 < on_page.size(); ++i) {
      header = header || on_page[i]->text == "Description";
      numbered = numbered || (on_page[i]->text == "Page" && on_page[i + 1]->text == std::to_string(page) &&
                              on_page[i + 2]->text == "of" && on_page[i + 3]->text == of);
    }
    EXPECT_TRUE(header) << "page " << page;
    EXPECT_TRUE(numbered) << "page " << page;
  }

  const std::string text = PdfText(path);
  for (const std::string& name : kNames) EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_NE(text.find("Step 139: check the seal of Ελλάδα."), std::string::npos);
  EXPECT_NE(text.find("G½\""), std::string::npos);
  EXPECT_NE(text.find("Line 60 "), std::string::npos);
  // The unbroken word is all there, in pieces that fit the cell.
  size_t xs = 0;
  for (const WordBox& w : words) {
    if (w.text.find_first_not_of('X') == std::string::npos || w.text.rfind("MODEL-", 0) == 0) {
      xs += static_cast<size_t>(std::count(w.text.begin(), w.text.end(), 'X'));
    }
  }
  EXPECT_EQ(xs, 120u);
}

}  // namespace
}  // namespace kez::papers

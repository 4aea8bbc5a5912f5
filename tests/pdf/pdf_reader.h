// Reads back what a test wrote: the words of each page with their boxes in
// millimetres from the top-left corner (through pdftotext), the text inside
// a rectangle of a page or a cell of the details grid, and a temporary
// directory that removes itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/command.h"

namespace kez::pdf::testing {

struct Word {
  std::string text;
  double x_min, y_min, x_max, y_max;  // mm from the top-left corner
};
using Page = std::vector<Word>;

// Every page's words, in reading order; no pages when the file is not a PDF.
inline std::vector<Page> ReadPages(const std::filesystem::path& file) {
  const std::string html = kez::testing::CommandOutput(
      "pdftotext -bbox " + kez::testing::ShellQuoted(file.string()) + " - 2>/dev/null");
  static const std::regex token(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  constexpr double kMmPerPoint = 25.4 / 72;
  std::vector<Page> pages;
  for (std::sregex_iterator it(html.begin(), html.end(), token), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      pages.emplace_back();
      continue;
    }
    pages.back().push_back({kez::testing::XmlUnescaped(m[5]), std::stod(m[1]) * kMmPerPoint,
                            std::stod(m[2]) * kMmPerPoint, std::stod(m[3]) * kMmPerPoint,
                            std::stod(m[4]) * kMmPerPoint});
  }
  return pages;
}

// The words whose centre lies in the rectangle, joined by blanks.
inline std::string TextIn(const Page& page, double x0, double y0, double x1, double y1) {
  std::string text;
  for (const Word& w : page) {
    const double x = (w.x_min + w.x_max) / 2, y = (w.y_min + w.y_max) / 2;
    if (x >= x0 && x <= x1 && y >= y0 && y <= y1) text += (text.empty() ? "" : " ") + w.text;
  }
  return text;
}

inline std::string AllText(const Page& page) { return TextIn(page, -1e9, -1e9, 1e9, 1e9); }

// The first word with this text, or nullptr.
inline const Word* Find(const Page& page, std::string_view text) {
  for (const Word& w : page) {
    if (w.text == text) return &w;
  }
  return nullptr;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kez-pdf-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The names of the files in the directory, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// The text in a cell of the details grid: rows 0-4 from y = 60, 5 mm high;
// columns 40, 60, 40 and 50 mm wide from the left margin.
inline std::string DetailsCell(const Page& page, int row, int column) {
  constexpr double kEdges[5] = {10, 50, 110, 150, 200};
  const double top = 60 + 5 * row;
  return TextIn(page, kEdges[column], top, kEdges[column + 1], top + 5);
}

using DetailsGrid = std::array<std::array<const char*, 4>, 5>;

// Every cell of the details grid holds the text wanted for it.
inline void ExpectDetailsGrid(const Page& page, const DetailsGrid& want) {
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(DetailsCell(page, row, column), want[row][column]) << "row " << row << ", column " << column;
    }
  }
}

}  // namespace kez::pdf::testing

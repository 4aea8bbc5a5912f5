// Reading a PDF back as a person or a program would, with poppler's
// pdftotext (poppler-utils): the laid-out text of its pages, and every word
// with its box. For tests of the PDFs the server makes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kez::testing {

// `pdftotext -layout` of the file.
std::string PdfText(const std::string& path);
// The same for PDF bytes (written to a temporary file first).
std::string PdfBytesText(const std::string& pdf);

struct WordBox {
  int page = 0;  // from 1
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::string text;
};
// Every word of every page with its box (`pdftotext -bbox-layout`).
std::vector<WordBox> PdfWords(const std::string& path);

// The pairs of words of one page whose boxes overlap (by more than a hair:
// the boxes of neighbouring lines may touch).
std::vector<std::pair<WordBox, WordBox>> OverlappingWords(const std::vector<WordBox>& words);

}  // namespace kez::testing

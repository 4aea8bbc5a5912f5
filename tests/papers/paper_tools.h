// What the papers' tests share: a sample paper of any kind, and reading a
// drawn PDF back the way a person or a program would, with poppler's
// pdftotext (as laid-out text, and as word boxes) and pdftoppm (pictures for
// a person to look at, in the build folder's paper-pictures/).
#pragma once

#include <string>
#include <vector>

#include "papers/paper.h"

namespace kez::papers::testing {

// A paper of `kind` for a customer in Łódź, with four lines: a priced line
// with a percent off, one with money off, an option and a "TBA" line, and
// totals as the pricing unit gives them.
Paper SamplePaper(PaperKind kind);

// Writes the PDF bytes to a file of the test output folder and returns its path.
std::string SavePdf(const std::string& pdf, const std::string& name);

// `pdftotext -layout` of the file.
std::string PdfText(const std::string& path);

struct WordBox {
  int page = 0;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::string text;
};
// Every word of every page with its box (`pdftotext -bbox-layout`).
std::vector<WordBox> PdfWords(const std::string& path);

// Renders each page to <name>-<n>.png in the pictures folder (60 dpi);
// returns how many pictures were made.
int SavePictures(const std::string& pdf_path, const std::string& name);

}  // namespace kez::papers::testing

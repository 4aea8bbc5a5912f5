// What the papers' tests share: a sample paper of any kind, the drawn PDFs
// kept in the build folder's paper-pictures/, and pictures of their pages
// (pdftoppm) there for a person to look at.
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

// Renders each page to <name>-<n>.png in the pictures folder (60 dpi);
// returns how many pictures were made.
int SavePictures(const std::string& pdf_path, const std::string& name);

}  // namespace kez::papers::testing

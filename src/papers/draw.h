// Draws a Paper as a PDF: the letterhead and the paper's facts on the first
// page, who it goes to, the line table (continued over pages with its header
// repeated), the totals, the payment or validity notes, and "Page N of M" at
// the foot of every page. One layout for the five kinds: a packing list has
// no price columns and no totals, an invoice adds its due date, payment terms
// and bank details, a purchase order is addressed to the principle.
//
// Every text is drawn through the face's PrintableText, so a character the
// font lacks prints as a visible U+FFFD and is reported in `missing`. Safe
// from any thread: each call has a document of its own, and what is shared
// (the face, the logo) is read-only.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "papers/font_face.h"
#include "papers/paper.h"

namespace kez::papers {

struct DrawOptions {
  const FontFace* face = nullptr;  // null: DefaultFace()
  std::string logo_path;           // a PNG drawn top left; empty or unreadable: none
};

struct DrawnPaper {
  std::string pdf;
  int pages = 0;
  std::vector<char32_t> missing;  // characters the font could not draw, each once
};

// The paper as PDF bytes, or why it could not be drawn (no font, a libharu
// failure).
Result<DrawnPaper> DrawPaper(const Paper& paper, const DrawOptions& options = {});

}  // namespace kez::papers

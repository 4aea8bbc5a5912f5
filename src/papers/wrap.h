// Breaking text into lines that fit a width, as the papers' cells need: at
// line feeds, at blanks, and inside a word that is wider than the cell on its
// own (between characters, never inside one). Pure; measures with the
// canvas's face.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "papers/canvas.h"

namespace kez::papers {

// The lines of `text` at `size` points within `width` millimetres. Empty text
// gives no line; a blank line in the text stays as an empty line.
std::vector<std::string> Wrap(const Canvas& canvas, std::string_view text, double size, double width);

}  // namespace kez::papers

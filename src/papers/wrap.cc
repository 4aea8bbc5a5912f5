/*
 * Wrap drops trailing line feeds and blanks, cuts the text at each line feed, and passes every
 * paragraph to WrapParagraph. WrapParagraph fills lines word by word, measuring each word with the
 * canvas. A word wider than the whole width goes to BreakWord, which emits full-width pieces and
 * leaves the rest to start the next line. All lines are appended in order to one vector.
 */
#include "papers/wrap.h"

#include "core/utf8.h"

namespace kez::papers {
namespace {

// Splits a word wider than `width` into pieces that fit, one character at
// least per piece. The last piece is left in `word`.
void BreakWord(const Canvas& canvas, std::string& word, double size, double width,
               std::vector<std::string>& lines) {
  // Each pass takes the longest run of whole UTF-8 characters that fits. The first character is
  // always taken (the end > 0 test), so every pass removes at least one character.
  while (canvas.TextWidth(word, size) > width) {
    size_t end = 0;
    std::string_view rest(word);
    while (end < word.size()) {
      const size_t step = DecodeRune(rest.substr(end)).size;
      if (end > 0 && canvas.TextWidth(rest.substr(0, end + step), size) > width) break;
      end += step;
    }
    // The scan reached the end, so the remainder stays in `word`. This also ends the loop for a
    // single character that is wider than `width`.
    if (end >= word.size()) break;
    lines.push_back(word.substr(0, end));
    word.erase(0, end);
  }
}

void WrapParagraph(const Canvas& canvas, std::string_view text, double size, double width,
                   std::vector<std::string>& lines) {
  const double space = canvas.TextWidth(" ", size);
  std::string line;
  double line_width = 0;
  size_t at = 0;
  // Using <= lets the last word run after the final blank. That word may be empty and is then
  // skipped.
  while (at <= text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string word(text.substr(at, end - at));
    at = end + 1;
    if (word.empty()) continue;
    double word_width = canvas.TextWidth(word, size);
    if (!line.empty() && line_width + space + word_width <= width) {
      line += ' ';
      line += word;
      line_width += space + word_width;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    if (word_width > width) {
      BreakWord(canvas, word, size, width, lines);
      word_width = canvas.TextWidth(word, size);
    }
    line = std::move(word);
    line_width = word_width;
  }
  // Runs even when nothing was added, so an empty paragraph (a blank line) gives one empty line.
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> Wrap(const Canvas& canvas, std::string_view text, double size, double width) {
  std::vector<std::string> lines;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (text.empty()) return lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    WrapParagraph(canvas, text.substr(at, end - at), size, width, lines);
    at = end + 1;
  }
  return lines;
}

}  // namespace kez::papers

/*
 * Reads PDFs back through the pdftotext command-line tool. PdfText and PdfBytesText return the
 * laid-out text, the latter through a temporary file. PdfWords walks the -bbox-layout XML in
 * document order, counting page elements and taking each word with its box and unescaped text.
 * OverlappingWords compares the boxes of words on the same page.
 */
#include "support/pdf_text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "support/command.h"

namespace kez::testing {

std::string PdfText(const std::string& path) {
  // Standard error is discarded, so a missing tool or a broken file gives empty or partial text,
  // not a message.
  return CommandOutput("pdftotext -layout " + ShellQuoted(path) + " - 2>/dev/null");
}

std::string PdfBytesText(const std::string& pdf) {
  char path[] = "/tmp/kez-pdf-text-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  // mkstemp only reserves the name; the bytes are written through a new stream and the file is
  // removed after reading.
  close(fd);
  std::ofstream(path, std::ios::binary) << pdf;
  std::string text = PdfText(path);
  std::remove(path);
  return text;
}

std::vector<WordBox> PdfWords(const std::string& path) {
  const std::string xml = CommandOutput("pdftotext -bbox-layout " + ShellQuoted(path) + " - 2>/dev/null");
  std::vector<WordBox> words;
  int page = 0;
  static const std::regex kWord(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  size_t at = 0;
  while (at < xml.size()) {
    const size_t next_page = xml.find("<page ", at);
    const size_t next_word = xml.find("<word ", at);
    if (next_word == std::string::npos) break;
    // A page tag before the next word starts a new page, so the first page counts as 1; `at` moves
    // one past it so the same tag is not found again.
    if (next_page != std::string::npos && next_page < next_word) {
      ++page;
      at = next_page + 1;
      continue;
    }
    const size_t end = xml.find("</word>", next_word);
    std::smatch m;
    // Each word element is cut out and matched whole; one whose attributes do not fit the pattern
    // is skipped, and scanning goes on past it.
    const std::string one = xml.substr(next_word, end + 7 - next_word);
    if (std::regex_match(one, m, kWord)) {
      words.push_back(
          {page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), XmlUnescaped(m[5])});
    }
    at = end + 7;
  }
  return words;
}

std::vector<std::pair<WordBox, WordBox>> OverlappingWords(const std::vector<WordBox>& words) {
  constexpr double kEps = 0.3;
  std::vector<std::pair<WordBox, WordBox>> found;
  for (size_t i = 0; i < words.size(); ++i) {
    // The inner loop stops at the first word of another page, which holds as long as words come in
    // page order, as PdfWords returns them.
    for (size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
      const WordBox& a = words[i];
      const WordBox& b = words[j];
      // Boxes overlap when each starts before the other ends, on both axes, by more than 0.3: on
      // x, [0,10] and [9.8,20] share 0.2 and do not count, while [0,10] and [9.5,20] share 0.5 and
      // do.
      if (a.x_min < b.x_max - kEps && b.x_min < a.x_max - kEps && a.y_min < b.y_max - kEps &&
          b.y_min < a.y_max - kEps) {
        found.emplace_back(a, b);
      }
    }
  }
  return found;
}

}  // namespace kez::testing

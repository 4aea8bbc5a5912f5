// A small PDF writer over libharu for A4 portrait pages, measured in
// millimetres from the top-left corner: a current position, Helvetica in
// regular and bold, text and draw colours, one-line and multi-line text cells,
// lines and PNG images with links, an automatic page break, and the
// total-pages alias "{nb}", replaced in every text by the page count when the
// document is saved.
//
// The writer remembers its first failure (an unreadable image, a libharu
// error, a file that cannot be written); from then on every drawing step does
// nothing and Save reports that failure without writing. Nothing throws, and
// libharu's errors never leave by longjmp. One writer serves one thread.
#pragma once

#include <hpdf.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace kez::pdf {

enum class FontStyle { kRegular, kBold };
enum class Align { kLeft, kCenter, kRight };

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

struct CellStyle {
  bool border = false;  // all four edges
  Align align = Align::kLeft;
  bool ends_line = false;  // afterwards: next line at the left margin, else right of the cell
};

class Writer {
 public:
  static constexpr double kPageWidth = 210;
  static constexpr double kPageHeight = 297;
  static constexpr double kMargin = 10;       // left, top and right
  static constexpr double kBreakMargin = 20;  // a cell reaching lower starts a new page
  static constexpr double kCellMargin = 1;    // text inset from a cell's left and right edges
  static constexpr std::string_view kTotalPagesAlias = "{nb}";

  // A document without pages: Helvetica regular 12, black text and lines.
  Writer();
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The first failure, or success.
  Error error();

  // A new A4 page with the position at (kMargin, kMargin); font and colours
  // carry over. Does nothing once the writer has failed.
  void AddPage();
  int PageCount() const { return static_cast<int>(pages_.size()); }

  void SetFont(FontStyle style, double size_points);
  void SetTextColor(Rgb color) { text_color_ = color; }
  void SetDrawColor(Rgb color) { draw_color_ = color; }
  // Off: cells may reach into the bottom margin (a page footer).
  void SetAutoPageBreak(bool on) { auto_page_break_ = on; }

  double x() const { return x_; }
  double y() const { return y_; }
  void SetX(double x) { x_ = x; }
  // Also returns x to the left margin.
  void SetY(double y);
  void SetXY(double x, double y);
  // x to the left margin, y down by h.
  void Ln(double h);

  // Width of the text in the current font, in millimetres.
  double TextWidth(std::string_view utf8);

  // A cell w wide (0: to the right margin) and h high at the position. Its
  // text stays on one line and may run past the edges; the baseline sits at
  // y + h/2 + 0.3 * font size.
  void Cell(double w, double h, std::string_view utf8, CellStyle style = {});
  // Text broken into cells h high and w wide (0: to the right margin): at
  // line feeds, and at blanks where a line would be wider than the cell less
  // its margins. Afterwards the position is at the left margin under the text.
  void MultiCell(double w, double h, std::string_view utf8);
  void Line(double x1, double y1, double x2, double y2);
  // The PNG file (whatever its name) with its top-left corner at (x, y), h
  // high and as wide as its proportions give, linking to link when that is
  // not empty. The position does not move.
  void Image(const std::string& path, double x, double y, double h, std::string_view link);

  // Writes the document to path, replacing any file there. The file appears
  // whole or not at all: it is written beside the target and renamed.
  Error Save(const std::string& path);

 private:
  struct DeferredText {
    HPDF_Page page;
    double x;
    double baseline;
    HPDF_Font font;
    double size;
    Rgb color;
    std::string text;
  };

  static void OnHaruError(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data);
  // True while nothing has failed and a page exists to draw on.
  bool Drawable();
  void Fail(Error error);
  void CellBytes(double w, double h, const std::string& bytes, CellStyle style);
  double BytesWidth(const std::string& bytes) const;
  void DrawText(HPDF_Page page, double x, double baseline, HPDF_Font font, double size, Rgb color,
                const std::string& bytes);
  std::vector<std::string> WrapLine(const std::string& bytes, double room) const;

  HPDF_Doc doc_;
  std::vector<HPDF_Page> pages_;
  std::vector<DeferredText> deferred_;
  HPDF_Font regular_ = nullptr;
  HPDF_Font bold_ = nullptr;
  HPDF_Font font_ = nullptr;
  double font_size_ = 12;
  Rgb text_color_;
  Rgb draw_color_;
  bool auto_page_break_ = true;
  double x_ = kMargin;
  double y_ = kMargin;
  // Written by libharu's error callback, which must not allocate or throw.
  HPDF_STATUS haru_error_ = HPDF_OK;
  HPDF_STATUS haru_detail_ = HPDF_OK;
  Error failure_;
};

}  // namespace kez::pdf

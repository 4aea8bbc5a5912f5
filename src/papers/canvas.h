// A PDF document over libharu for the papers: A4 portrait pages measured in
// millimetres from the top-left corner, text in one embedded TrueType face
// through libharu's UTF-8 encoder (bold drawn by stroking the outline, so a
// document embeds one font), lines, filled boxes and images. Text given to
// it must already be printable (PrintableText): the canvas draws bytes as
// they are.
//
// The canvas remembers its first failure (a font libharu cannot load, an
// image it refuses); from then on drawing does nothing and Bytes reports the
// failure. Nothing throws, and libharu's errors never leave by longjmp. One
// canvas serves one thread.
#pragma once

#include <hpdf.h>

#include <string>
#include <string_view>

#include "core/error.h"
#include "papers/font_face.h"
#include "pdf/png_image.h"

namespace kez::papers {

struct Gray {
  double level = 0;  // 0 black .. 1 white
};

class Canvas {
 public:
  static constexpr double kPageWidth = 210;
  static constexpr double kPageHeight = 297;

  explicit Canvas(const FontFace& face);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Error error() const { return failure_; }

  void AddPage();
  int PageCount() const { return pages_; }

  // Width of the text at `size` points, in millimetres.
  double TextWidth(std::string_view text, double size) const;
  // Text on one line with its baseline at y; bold text is stroked as well.
  void Text(double x, double baseline, std::string_view text, double size, bool bold = false,
            Gray color = {});
  // The same, ending at `right`.
  void TextRight(double right, double baseline, std::string_view text, double size, bool bold = false,
                 Gray color = {});
  void Line(double x1, double y1, double x2, double y2, double width_mm = 0.2, Gray color = {});
  void FillBox(double x, double y, double w, double h, Gray color);
  // The image with its top-left corner at (x, y), h high and as wide as its
  // proportions give; returns that width.
  double Image(const pdf::PngImage& png, double x, double y, double h);

  // The finished document, or the first failure.
  Result<std::string> Bytes();

 private:
  static void OnHaruError(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data);
  bool Drawable() const { return failure_.ok() && page_ != nullptr; }
  void CheckHaru();

  HPDF_Doc doc_ = nullptr;
  HPDF_Page page_ = nullptr;
  HPDF_Font font_ = nullptr;
  int pages_ = 0;
  HPDF_STATUS haru_error_ = HPDF_OK;
  HPDF_STATUS haru_detail_ = HPDF_OK;
  Error failure_;
};

}  // namespace kez::papers

#include "papers/canvas.h"

#include <cstdio>

namespace kez::papers {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

double Pt(double mm) { return mm * kPointsPerMm; }
double PtFromTop(double mm) { return (Canvas::kPageHeight - mm) * kPointsPerMm; }

std::string HaruMessage(HPDF_STATUS error_no, HPDF_STATUS detail_no) {
  char text[64];
  std::snprintf(text, sizeof text, "libharu error 0x%04X (detail %u)", static_cast<unsigned>(error_no),
                static_cast<unsigned>(detail_no));
  return text;
}

}  // namespace

void Canvas::OnHaruError(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data) {
  auto* canvas = static_cast<Canvas*>(user_data);
  if (canvas->haru_error_ == HPDF_OK) {
    canvas->haru_error_ = error_no;
    canvas->haru_detail_ = detail_no;
  }
}

Canvas::Canvas(const FontFace& face) {
  doc_ = HPDF_New(&Canvas::OnHaruError, this);
  if (doc_ == nullptr) {
    failure_ = Error("libharu could not start a document");
    return;
  }
  HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
  HPDF_UseUTFEncodings(doc_);
  const char* name = HPDF_LoadTTFontFromFile(doc_, face.path().c_str(), HPDF_TRUE);
  if (name != nullptr) font_ = HPDF_GetFont(doc_, name, "UTF-8");
  CheckHaru();
  if (failure_.ok() && font_ == nullptr) failure_ = Error("libharu could not load the font " + face.path());
}

Canvas::~Canvas() {
  if (doc_ != nullptr) HPDF_Free(doc_);
}

void Canvas::CheckHaru() {
  if (haru_error_ != HPDF_OK && failure_.ok()) failure_ = Error(HaruMessage(haru_error_, haru_detail_));
}

void Canvas::AddPage() {
  if (!failure_.ok()) return;
  page_ = HPDF_AddPage(doc_);
  if (page_ != nullptr) {
    HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    ++pages_;
  }
  CheckHaru();
}

double Canvas::TextWidth(std::string_view text, double size) const {
  if (font_ == nullptr || text.empty()) return 0;
  const HPDF_TextWidth w = HPDF_Font_TextWidth(font_, reinterpret_cast<const HPDF_BYTE*>(text.data()),
                                               static_cast<HPDF_UINT>(text.size()));
  return static_cast<double>(w.width) * size / 1000.0 / kPointsPerMm;
}

void Canvas::Text(double x, double baseline, std::string_view text, double size, bool bold, Gray color) {
  if (!Drawable() || text.empty()) return;
  const std::string bytes(text);
  HPDF_Page_SetRGBFill(page_, color.level, color.level, color.level);
  if (bold) {
    HPDF_Page_SetRGBStroke(page_, color.level, color.level, color.level);
    HPDF_Page_SetLineWidth(page_, size * 0.045);
  }
  HPDF_Page_BeginText(page_);
  HPDF_Page_SetFontAndSize(page_, font_, size);
  HPDF_Page_SetTextRenderingMode(page_, bold ? HPDF_FILL_THEN_STROKE : HPDF_FILL);
  HPDF_Page_TextOut(page_, Pt(x), PtFromTop(baseline), bytes.c_str());
  HPDF_Page_EndText(page_);
  CheckHaru();
}

void Canvas::TextRight(double right, double baseline, std::string_view text, double size, bool bold,
                       Gray color) {
  Text(right - TextWidth(text, size), baseline, text, size, bold, color);
}

void Canvas::Line(double x1, double y1, double x2, double y2, double width_mm, Gray color) {
  if (!Drawable()) return;
  HPDF_Page_SetRGBStroke(page_, color.level, color.level, color.level);
  HPDF_Page_SetLineWidth(page_, Pt(width_mm));
  HPDF_Page_MoveTo(page_, Pt(x1), PtFromTop(y1));
  HPDF_Page_LineTo(page_, Pt(x2), PtFromTop(y2));
  HPDF_Page_Stroke(page_);
  CheckHaru();
}

void Canvas::FillBox(double x, double y, double w, double h, Gray color) {
  if (!Drawable()) return;
  HPDF_Page_SetRGBFill(page_, color.level, color.level, color.level);
  HPDF_Page_Rectangle(page_, Pt(x), PtFromTop(y + h), Pt(w), Pt(h));
  HPDF_Page_Fill(page_);
  CheckHaru();
}

double Canvas::Image(const pdf::PngImage& png, double x, double y, double h) {
  if (!Drawable() || png.width == 0 || png.height == 0) return 0;
  const double w = h * png.width / png.height;
  HPDF_Image image =
      HPDF_LoadRawImageFromMem(doc_, png.rgb.data(), png.width, png.height, HPDF_CS_DEVICE_RGB, 8);
  if (image != nullptr && !png.alpha.empty()) {
    HPDF_Image mask =
        HPDF_LoadRawImageFromMem(doc_, png.alpha.data(), png.width, png.height, HPDF_CS_DEVICE_GRAY, 8);
    if (mask != nullptr) HPDF_Image_AddSMask(image, mask);
  }
  if (image != nullptr) HPDF_Page_DrawImage(page_, image, Pt(x), PtFromTop(y + h), Pt(w), Pt(h));
  CheckHaru();
  return w;
}

Result<std::string> Canvas::Bytes() {
  if (!failure_.ok()) return {{}, failure_};
  if (pages_ == 0) return {{}, Error("the document has no page")};
  HPDF_SaveToStream(doc_);
  CheckHaru();
  if (!failure_.ok()) return {{}, failure_};
  HPDF_UINT32 size = HPDF_GetStreamSize(doc_);
  std::string out(size, '\0');
  HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
  CheckHaru();
  if (!failure_.ok()) return {{}, failure_};
  out.resize(size);
  return {std::move(out), {}};
}

}  // namespace kez::papers

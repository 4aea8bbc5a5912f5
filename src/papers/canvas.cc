#include "papers/canvas.h"

#include <hpdf_fontdef.h>
#include <hpdf_mmgr.h>

#include <cstdio>
#include <cstring>

namespace kez::papers {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// libharu measures in points, as floats.
HPDF_REAL Pt(double mm) { return static_cast<HPDF_REAL>(mm * kPointsPerMm); }
HPDF_REAL PtFromTop(double mm) { return static_cast<HPDF_REAL>((Canvas::kPageHeight - mm) * kPointsPerMm); }
HPDF_REAL Real(double value) { return static_cast<HPDF_REAL>(value); }

std::string HaruMessage(HPDF_STATUS error_no, HPDF_STATUS detail_no) {
  char text[64];
  std::snprintf(text, sizeof text, "libharu error 0x%04X (detail %u)", static_cast<unsigned>(error_no),
                static_cast<unsigned>(detail_no));
  return text;
}

// Gives the loaded font a character map that libharu reads in constant
// time. Asked for the UTF-8 encoding, libharu maps all 65,536 codes to
// glyphs when it makes the font, each by a linear search through the font's
// segments (hundreds in DejaVu Sans): about 8 ms of CPU for every document.
// One segment over the whole plane, with the glyph of each code in its array
// (as the face read them from the same file), answers the same glyphs. The
// map is only looked up: the font is embedded from the file's own tables.
// Leaves the font as it is when it is not of the expected form.
void UseDirectGlyphMap(HPDF_Doc doc, const char* font_name, const FontFace& face) {
  HPDF_FontDef def = HPDF_GetFontDef(doc, font_name);
  if (def == nullptr || def->type != HPDF_FONTDEF_TYPE_TRUETYPE || def->attr == nullptr) return;
  auto* attr = static_cast<HPDF_TTFontDefAttr>(def->attr);
  HPDF_TTF_CmapRange& cmap = attr->cmap;
  if (cmap.format != 4) return;
  HPDF_MMgr mmgr = def->mmgr;
  constexpr HPDF_UINT kCodes = 0xFFFF;  // U+0000..U+FFFE in the first segment
  auto* end = static_cast<HPDF_UINT16*>(HPDF_GetMem(mmgr, 2 * sizeof(HPDF_UINT16)));
  auto* start = static_cast<HPDF_UINT16*>(HPDF_GetMem(mmgr, 2 * sizeof(HPDF_UINT16)));
  auto* delta = static_cast<HPDF_INT16*>(HPDF_GetMem(mmgr, 2 * sizeof(HPDF_INT16)));
  auto* range = static_cast<HPDF_UINT16*>(HPDF_GetMem(mmgr, 2 * sizeof(HPDF_UINT16)));
  auto* glyphs = static_cast<HPDF_UINT16*>(HPDF_GetMem(mmgr, kCodes * sizeof(HPDF_UINT16)));
  if (end == nullptr || start == nullptr || delta == nullptr || range == nullptr || glyphs == nullptr) {
    for (void* p : {static_cast<void*>(end), static_cast<void*>(start), static_cast<void*>(delta),
                    static_cast<void*>(range), static_cast<void*>(glyphs)}) {
      if (p != nullptr) HPDF_FreeMem(mmgr, p);
    }
    return;
  }
  // Segment 0: U+0000..U+FFFE through the array; its index is
  // range/2 + (code - start) - (segments - 0), so a range of 4 bytes makes
  // the index the code itself. Segment 1: the closing U+FFFF, no glyph.
  end[0] = 0xFFFE;
  start[0] = 0;
  delta[0] = 0;
  range[0] = 4;
  end[1] = 0xFFFF;
  start[1] = 0xFFFF;
  delta[1] = 1;
  range[1] = 0;
  std::memcpy(glyphs, face.glyphs().data(), kCodes * sizeof(HPDF_UINT16));
  for (void* old : {static_cast<void*>(cmap.end_count), static_cast<void*>(cmap.start_count),
                    static_cast<void*>(cmap.id_delta), static_cast<void*>(cmap.id_range_offset),
                    static_cast<void*>(cmap.glyph_id_array)}) {
    if (old != nullptr) HPDF_FreeMem(mmgr, old);
  }
  cmap.seg_count_x2 = 4;
  cmap.end_count = end;
  cmap.start_count = start;
  cmap.id_delta = delta;
  cmap.id_range_offset = range;
  cmap.glyph_id_array = glyphs;
  cmap.glyph_id_array_count = kCodes;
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
  if (name != nullptr) {
    UseDirectGlyphMap(doc_, name, face);
    font_ = HPDF_GetFont(doc_, name, "UTF-8");
  }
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
  HPDF_Page_SetRGBFill(page_, Real(color.level), Real(color.level), Real(color.level));
  if (bold) {
    HPDF_Page_SetRGBStroke(page_, Real(color.level), Real(color.level), Real(color.level));
    HPDF_Page_SetLineWidth(page_, Real(size * 0.045));
  }
  HPDF_Page_BeginText(page_);
  HPDF_Page_SetFontAndSize(page_, font_, Real(size));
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
  HPDF_Page_SetRGBStroke(page_, Real(color.level), Real(color.level), Real(color.level));
  HPDF_Page_SetLineWidth(page_, Pt(width_mm));
  HPDF_Page_MoveTo(page_, Pt(x1), PtFromTop(y1));
  HPDF_Page_LineTo(page_, Pt(x2), PtFromTop(y2));
  HPDF_Page_Stroke(page_);
  CheckHaru();
}

void Canvas::FillBox(double x, double y, double w, double h, Gray color) {
  if (!Drawable()) return;
  HPDF_Page_SetRGBFill(page_, Real(color.level), Real(color.level), Real(color.level));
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

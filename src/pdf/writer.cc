/*
 * Writer wraps a libharu document. It keeps a cursor in millimetres from the top-left corner, the
 * current font, size and colours, and its pages, and converts to libharu's points from the
 * bottom-left on each call. Cell and MultiCell are the text primitives. MultiCell wraps text and
 * feeds each line through CellBytes, which handles page breaks, borders, alignment, and the
 * deferral of texts that contain the total-pages alias. OnHaruError records libharu's errors, and
 * after the first failure all drawing is skipped. Save draws the deferred texts, serialises the
 * document and writes the file in one piece.
 */
#include "pdf/writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "pdf/png_image.h"
#include "pdf/winansi.h"

namespace kez::pdf {
namespace {

// 72 points per inch divided by 25.4 mm per inch, so 1 mm ≈ 2.835 pt.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kLineWidth = 0.2;

HPDF_REAL Pt(double mm) { return static_cast<HPDF_REAL>(mm * kPointsPerMm); }
// libharu measures from the bottom-left corner.
HPDF_REAL PtFromTop(double mm) { return Pt(Writer::kPageHeight - mm); }
// Maps a channel from 0–255 to libharu's 0–1; for example 152 becomes about 0.596.
HPDF_REAL Unit(int channel) { return static_cast<HPDF_REAL>(channel) / 255; }

std::string ErrnoText() { return std::generic_category().message(errno); }

std::string HaruErrorText(HPDF_STATUS error_no, HPDF_STATUS detail_no) {
  if (error_no == HPDF_FAILD_TO_ALLOC_MEM) return "PDF writer: out of memory";
  char text[64];
  std::snprintf(text, sizeof text, "PDF writer error 0x%04X (detail %u)", static_cast<unsigned>(error_no),
                static_cast<unsigned>(detail_no));
  return text;
}

void ReplaceAll(std::string* text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// Writes bytes to a fresh file beside path and renames it over path, so that
// readers and concurrent writers only ever see a whole document.
Error WriteWholeFile(const std::string& path, std::string_view bytes) {
  // The process id and a counter shared by all threads make the temporary name unique. O_EXCL
  // makes open fail rather than reuse a file that already exists.
  static std::atomic<uint64_t> counter{0};
  const std::string temp =
      path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Error("create " + path + ": " + ErrnoText());
  std::string failure;
  // Short writes and EINTR are retried until every byte is written or a failure is recorded.
  for (size_t done = 0; done < bytes.size() && failure.empty();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) failure = "write " + path + ": " + ErrnoText();
    if (n > 0) done += static_cast<size_t>(n);
  }
  // close can report a write error that write did not. It is kept only if nothing failed earlier.
  if (::close(fd) != 0 && failure.empty()) failure = "write " + path + ": " + ErrnoText();
  if (failure.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
    failure = "rename to " + path + ": " + ErrnoText();
  }
  if (failure.empty()) return Error();
  ::unlink(temp.c_str());
  return Error(failure);
}

}  // namespace

// libharu passes this pointer back to OnHaruError, so its errors are recorded on this Writer.
Writer::Writer() : doc_(HPDF_New(&Writer::OnHaruError, this)) {
  if (doc_ == nullptr) {
    failure_ = Error("PDF writer: out of memory");
    return;
  }
  regular_ = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
  bold_ = HPDF_GetFont(doc_, "Helvetica-Bold", "WinAnsiEncoding");
  font_ = regular_;
  // Compressed streams keep a page with the logo at a few kilobytes; a
  // library built without zlib writes them plain instead.
  if (HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL) != HPDF_OK) {
    // The failed call is cleared both in libharu and in haru_error_, so it does not fail the whole
    // document.
    HPDF_ResetError(doc_);
    haru_error_ = HPDF_OK;
  }
}

Writer::~Writer() {
  if (doc_ != nullptr) HPDF_Free(doc_);
}

void Writer::OnHaruError(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data) {
  auto* writer = static_cast<Writer*>(user_data);
  // Reading the finished document to its end is reported as an error too.
  if (error_no == HPDF_STREAM_EOF || writer->haru_error_ != HPDF_OK) return;
  // Only the first error is kept, so the message names the first cause.
  writer->haru_error_ = error_no;
  writer->haru_detail_ = detail_no;
}

// A recorded libharu code becomes failure_ only on the first call here, and only if failure_ holds
// no earlier error. After that, failure_ stays set.
Error Writer::error() {
  if (failure_.ok() && haru_error_ != HPDF_OK) failure_ = Error(HaruErrorText(haru_error_, haru_detail_));
  return failure_;
}

void Writer::Fail(Error error) {
  if (failure_.ok()) failure_ = std::move(error);
}

bool Writer::Drawable() {
  if (!error().ok()) return false;
  // Drawing before any page exists is itself recorded as the document's failure, and Save then
  // reports it.
  if (pages_.empty()) Fail(Error("PDF writer: drawing before the first page"));
  return failure_.ok();
}

void Writer::AddPage() {
  if (!error().ok()) return;
  HPDF_Page page = HPDF_AddPage(doc_);
  if (page == nullptr) return;
  HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
  pages_.push_back(page);
  // Every new page starts its cursor at the top-left margin.
  x_ = kMargin;
  y_ = kMargin;
}

void Writer::SetFont(FontStyle style, double size_points) {
  font_ = style == FontStyle::kBold ? bold_ : regular_;
  font_size_ = size_points;
}

void Writer::SetY(double y) {
  x_ = kMargin;
  y_ = y;
}

void Writer::SetXY(double x, double y) {
  // SetY resets x_ to the margin, so x is assigned after it.
  SetY(y);
  x_ = x;
}

void Writer::Ln(double h) {
  x_ = kMargin;
  y_ += h;
}

double Writer::BytesWidth(const std::string& bytes) const {
  if (font_ == nullptr || bytes.empty()) return 0;
  const HPDF_TextWidth width =
      HPDF_Font_TextWidth(font_, reinterpret_cast<const HPDF_BYTE*>(bytes.data()), bytes.size());
  // libharu gives widths in thousandths of the font size. For example, 500 units at 10 pt is 5 pt,
  // about 1.76 mm.
  return width.width * font_size_ / 1000 / kPointsPerMm;
}

// The text is converted first, so the width is measured on the bytes that are actually drawn.
double Writer::TextWidth(std::string_view utf8) { return BytesWidth(ToWinAnsi(utf8)); }

void Writer::DrawText(HPDF_Page page, double x, double baseline, HPDF_Font font, double size, Rgb color,
                      const std::string& bytes) {
  HPDF_Page_SetRGBFill(page, Unit(color.r), Unit(color.g), Unit(color.b));
  HPDF_Page_BeginText(page);
  HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
  HPDF_Page_TextOut(page, Pt(x), PtFromTop(baseline), bytes.c_str());
  HPDF_Page_EndText(page);
}

void Writer::Cell(double w, double h, std::string_view utf8, CellStyle style) {
  CellBytes(w, h, ToWinAnsi(utf8), style);
}

void Writer::CellBytes(double w, double h, const std::string& bytes, CellStyle style) {
  if (!Drawable()) return;
  // A cell that would cross the bottom break margin moves to a new page at the same x. AddPage
  // resets x_, which is why x is saved first.
  if (auto_page_break_ && y_ + h > kPageHeight - kBreakMargin) {
    const double x = x_;
    AddPage();
    x_ = x;
    if (!Drawable()) return;
  }
  // A width of 0 extends the cell to the right margin.
  if (w == 0) w = kPageWidth - kMargin - x_;
  HPDF_Page page = pages_.back();
  if (style.border) {
    HPDF_Page_SetLineWidth(page, Pt(kLineWidth));
    HPDF_Page_SetRGBStroke(page, Unit(draw_color_.r), Unit(draw_color_.g), Unit(draw_color_.b));
    HPDF_Page_Rectangle(page, Pt(x_), PtFromTop(y_ + h), Pt(w), Pt(h));
    HPDF_Page_Stroke(page);
  }
  if (!bytes.empty()) {
    const double width = BytesWidth(bytes);
    double dx = kCellMargin;
    if (style.align == Align::kRight) dx = w - kCellMargin - width;
    if (style.align == Align::kCenter) dx = (w - width) / 2;
    // The text is centred vertically: the baseline sits at the cell's middle plus 0.3 of the font
    // size. For example, 9 pt in a 6 mm row puts it about 3 + 0.95 mm below the top.
    const double baseline = y_ + h / 2 + 0.3 * font_size_ / kPointsPerMm;
    // The page count is known only at the end: such texts wait for Save.
    if (bytes.find(kTotalPagesAlias) != std::string::npos) {
      // The page, position, font and colour are captured now, because they change before Save
      // draws the text.
      deferred_.push_back({page, x_ + dx, baseline, font_, font_size_, text_color_, bytes});
    } else {
      DrawText(page, x_ + dx, baseline, font_, font_size_, text_color_, bytes);
    }
  }
  if (style.ends_line) {
    Ln(h);
  } else {
    // Otherwise the cursor moves right past the cell, so consecutive Cells form a row.
    x_ += w;
  }
}

// Fills lines greedily by measured width. The first word opens the first line whatever its width,
// and a word wider than room gets a line of its own without being broken. Doubled blanks produce
// empty words, so "a  b" keeps both blanks. Empty input gives one empty line.
std::vector<std::string> Writer::WrapLine(const std::string& bytes, double room) const {
  std::vector<std::string> lines;
  const double blank = BytesWidth(" ");
  std::string line;
  double line_width = 0;
  size_t start = 0;
  for (bool first = true;; first = false) {
    const size_t end = std::min(bytes.find(' ', start), bytes.size());
    const std::string word = bytes.substr(start, end - start);
    const double word_width = BytesWidth(word);
    if (first) {
      line = word;
      line_width = word_width;
    } else if (line_width + blank + word_width <= room) {
      line += ' ' + word;
      line_width += blank + word_width;
    } else {
      lines.push_back(std::move(line));
      line = word;
      line_width = word_width;
    }
    if (end == bytes.size()) break;
    start = end + 1;
  }
  lines.push_back(std::move(line));
  return lines;
}

void Writer::MultiCell(double w, double h, std::string_view utf8) {
  if (!Drawable()) return;
  if (w == 0) w = kPageWidth - kMargin - x_;
  const double x = x_;
  std::string text;
  // Dropping CR makes CRLF text split exactly like LF text.
  for (char c : utf8) {
    if (c != '\r') text.push_back(c);
  }
  // A closing line feed does not open an empty line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find('\n', start), text.size());
    for (const std::string& line :
         WrapLine(ToWinAnsi(text.substr(start, end - start)), w - 2 * kCellMargin)) {
      // Every line restarts at the MultiCell's own left x, because a cell that ends its line sends
      // x_ back to the margin.
      x_ = x;
      CellBytes(w, h, line, {.ends_line = true});
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  x_ = kMargin;
}

void Writer::Line(double x1, double y1, double x2, double y2) {
  if (!Drawable()) return;
  HPDF_Page page = pages_.back();
  HPDF_Page_SetLineWidth(page, Pt(kLineWidth));
  HPDF_Page_SetRGBStroke(page, Unit(draw_color_.r), Unit(draw_color_.g), Unit(draw_color_.b));
  HPDF_Page_MoveTo(page, Pt(x1), PtFromTop(y1));
  HPDF_Page_LineTo(page, Pt(x2), PtFromTop(y2));
  HPDF_Page_Stroke(page);
}

void Writer::Image(const std::string& path, double x, double y, double h, std::string_view link) {
  if (!Drawable()) return;
  auto [decoded, err] = ReadPngOnce(path);
  // A missing or unreadable file becomes the document's failure, and later drawing is then
  // skipped.
  if (!err.ok()) return Fail(err);
  const PngImage& png = *decoded;
  HPDF_Image image =
      HPDF_LoadRawImageFromMem(doc_, png.rgb.data(), png.width, png.height, HPDF_CS_DEVICE_RGB, 8);
  if (image == nullptr) return;
  if (!png.alpha.empty()) {
    HPDF_Image mask =
        HPDF_LoadRawImageFromMem(doc_, png.alpha.data(), png.width, png.height, HPDF_CS_DEVICE_GRAY, 8);
    if (mask == nullptr || HPDF_Image_AddSMask(image, mask) != HPDF_OK) return;
  }
  // The width keeps the image's aspect ratio; for example, a 200 × 100 px logo at h = 28 is 56 mm
  // wide.
  const double w = h * png.width / png.height;
  HPDF_Page page = pages_.back();
  HPDF_Page_DrawImage(page, image, Pt(x), PtFromTop(y + h), Pt(w), Pt(h));
  if (!link.empty()) {
    // The link area is the image's own rectangle, given bottom-left then top-right, in points.
    const HPDF_Rect area{Pt(x), PtFromTop(y + h), Pt(x + w), PtFromTop(y)};
    HPDF_Annotation annotation = HPDF_Page_CreateURILinkAnnot(page, area, std::string(link).c_str());
    // A border width of 0 keeps the link invisible.
    if (annotation != nullptr) HPDF_LinkAnnot_SetBorderStyle(annotation, 0, 0, 0);
  }
}

Error Writer::Save(const std::string& path) {
  if (!error().ok()) return failure_;
  if (pages_.empty()) return Error("PDF writer: the document has no pages");
  // Deferred texts are drawn only here, once PageCount is final, and every alias in them becomes
  // the count.
  const std::string page_count = std::to_string(PageCount());
  for (DeferredText& text : deferred_) {
    ReplaceAll(&text.text, kTotalPagesAlias, page_count);
    DrawText(text.page, text.x, text.baseline, text.font, text.size, text.color, text.text);
  }
  // Clearing the list keeps a second Save from drawing these texts again.
  deferred_.clear();
  // The document is serialised into libharu's memory stream and then copied into bytes. Reading it
  // to the end may give HPDF_STREAM_EOF, which is not treated as an error.
  if (HPDF_SaveToStream(doc_) != HPDF_OK) return error();
  std::string bytes(HPDF_GetStreamSize(doc_), '\0');
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  const HPDF_STATUS read = HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
  if (read != HPDF_OK && read != HPDF_STREAM_EOF) return error();
  if (!error().ok()) return failure_;
  // size now holds the number of bytes actually read.
  bytes.resize(size);
  return WriteWholeFile(path, bytes);
}

}  // namespace kez::pdf

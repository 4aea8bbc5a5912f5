/*
 * Lays a Paper out onto a Canvas, with positions in millimetres, and returns the finished PDF
 * bytes. DrawPaper first copies the paper through Printable, where a Cleaner makes each text
 * drawable by the face and collects the replaced characters. Layout then wraps every table line
 * once in Prepare and runs Lay twice: a dry pass that only moves the cursor and counts pages, then
 * a drawing pass over the same steps, so the footer can print the page total. Within a pass,
 * NewPage draws the footer and then the letterhead or running head, and each later step moves y_
 * down and breaks pages against kBottom.
 */
#include "papers/draw.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/calendar.h"
#include "papers/canvas.h"
#include "papers/logo.h"
#include "papers/wrap.h"
#include "pricing/texts.h"

namespace kez::papers {
namespace {

constexpr double kLeft = 15;
constexpr double kRight = 195;
// 180 mm, which is exactly the sum of the column widths in both ColumnsOf layouts
// (14+16+82+24+20+24 and 14+22+144).
constexpr double kWidth = kRight - kLeft;
constexpr double kTop = 14;
constexpr double kBottom = 278;  // text of the body ends above this
constexpr double kFooterRule = 281;
constexpr double kFooterBaseline = 288.5;
// Converts font sizes in points to millimetres, since one point is 1/72 inch.
constexpr double kMmPerPt = 25.4 / 72;
constexpr double kPad = 1.4;  // inside a table cell, each side
constexpr Gray kMuted{0.35};
constexpr Gray kRule{0.75};
constexpr Gray kHeaderFill{0.9};

// Line spacing is 1.3 times the size; at 9 pt that is 9 × 0.3528 × 1.3 ≈ 4.13 mm.
double LineHeight(double size) { return size * kMmPerPt * 1.3; }
// From the top of a line to its baseline.
double Ascent(double size) { return size * kMmPerPt * 1.0; }

// One line of text as it will be drawn.
struct Span {
  std::string text;
  // Size in points.
  double size = 9;
  bool bold = false;
  Gray color;
};
using Spans = std::vector<Span>;

// Each line counts at its own size; an empty list is 0 high.
double Height(const Spans& runs) {
  double h = 0;
  for (const Span& r : runs) h += LineHeight(r.size);
  return h;
}

// A table column: its heading, its width in millimetres, and whether its heading and cells are set
// flush right.
struct Column {
  const char* title;
  double width;
  bool right;
};

// One table line, holding one list of wrapped lines per column, in ColumnsOf order.
struct Row {
  std::vector<Spans> cells;
};

// A zero timestamp gives an empty text, so callers can leave the date out; otherwise day, month
// name and year.
std::string DateText(const Timestamp& t) {
  if (t.IsZero()) return "";
  const CivilTime c = t.Civil();
  return std::to_string(c.day) + " " + std::string(MonthName(c.month)) + " " + std::to_string(c.year);
}

// Keeps the original's UTC offset; days is widened to 64 bits before multiplying by 86400, so a
// large count does not overflow int32.
Timestamp AddDays(const Timestamp& t, int32_t days) {
  return Timestamp::FromUnix(t.UnixSeconds() + static_cast<int64_t>(days) * 86400).In(t.OffsetSeconds());
}

// "10" for 10.00 %, "12.5" for 12.50 %.
std::string PercentShort(int64_t hundredths) {
  // Trims trailing zeros and then a bare point, so "12.50" loses its last zero and "10.00" loses
  // both zeros and the point.
  std::string text = pricing::PercentText(hundredths);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + "%";
}

// "12 345 678 901" for eleven digits; anything else as stored.
std::string AbnText(const std::string& abn) {
  // Spaces are dropped and digits kept; any other character returns the text unchanged, as does a
  // digit count other than eleven.
  std::string digits;
  for (char c : abn) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c != ' ') {
      return abn;
    }
  }
  if (digits.size() != 11) return abn;
  // Groups the eleven digits as 2-3-3-3.
  return digits.substr(0, 2) + " " + digits.substr(2, 3) + " " + digits.substr(5, 3) + " " +
         digits.substr(8, 3);
}

// Only the packing list has no prices, which removes the three price columns and the totals block.
bool HasPrices(PaperKind kind) { return kind != PaperKind::kPackingList; }

// Both layouts sum to kWidth, so the last column ends on the right margin.
std::vector<Column> ColumnsOf(PaperKind kind) {
  if (!HasPrices(kind)) return {{"Item", 14, false}, {"Qty", 22, true}, {"Description", 144, false}};
  return {{"Item", 14, false},      {"Qty", 16, true},      {"Description", 82, false},
          {"Unit price", 24, true}, {"Discount", 20, true}, {"Total", 24, true}};
}

// Every text of the paper made printable by the face, the replaced
// characters gathered once each.
class Cleaner {
 public:
  explicit Cleaner(const FontFace& face) : face_(face) {}
  // Text made only of printable ASCII skips the decode; anything else, including a line feed, goes
  // through PrintableText.
  void Clean(std::string& s) {
    if (std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return;
    std::vector<char32_t> missing;
    s = PrintableText(s, face_, &missing);
    for (char32_t c : missing) {
      // The linear search keeps each character once, in first-seen order across every text
      // cleaned.
      if (std::find(missing_.begin(), missing_.end(), c) == missing_.end()) missing_.push_back(c);
    }
  }
  // Moves the gathered list out; call it only after all cleaning, as DrawPaper does.
  std::vector<char32_t> Take() { return std::move(missing_); }

 private:
  // Held by reference: the face must outlive the Cleaner.
  const FontFace& face_;
  std::vector<char32_t> missing_;
};

// Works on a copy, so the caller's paper is left as given.
Paper Printable(const Paper& in, Cleaner& cleaner) {
  Paper p = in;
  for (std::string* s :
       {&p.company.name, &p.company.abn, &p.company.street_address, &p.company.postal_address,
        &p.company.phone, &p.company.email, &p.company.website, &p.company.bank_name,
        &p.company.bank_account_name, &p.company.bank_bsb, &p.company.bank_account_number, &p.party.name,
        &p.party.attention, &p.party.bill_to, &p.party.ship_to, &p.number, &p.customer_reference,
        &p.shipping_details, &p.comments}) {
    cleaner.Clean(*s);
  }
  // Names that head and foot every page stay on one line.
  for (std::string* s : {&p.company.name, &p.company.abn, &p.number})
    std::replace(s->begin(), s->end(), '\n', ' ');
  // Only the strings of each line pass through the Cleaner; the cent fields are formatted later.
  for (PaperLine& line : p.lines) {
    for (std::string* s :
         {&line.item_number, &line.quantity, &line.title, &line.description, &line.text_price}) {
      cleaner.Clean(*s);
    }
  }
  return p;
}

// Holds the cursor state of one pass. y_ is the top of the next thing to place, page_ the current
// page, and draw_ decides whether the drawing helpers reach the canvas. Measuring with TextWidth
// and Wrap happens in both passes, so the dry pass makes its page breaks with the same metrics as
// the drawing pass.
class Layout {
 public:
  // Keeps references to the canvas and the paper, which must outlive the Layout.
  Layout(Canvas& canvas, const Paper& paper, const pdf::PngImage* logo)
      : c_(canvas), p_(paper), logo_(logo), columns_(ColumnsOf(paper.kind)) {}

  // Wraps every line of the table once, for both passes.
  void Prepare() {
    // Rows are wrapped once here and reused by both Lay calls; TableRow takes each row by copy, so
    // splitting never alters rows_.
    rows_.reserve(p_.lines.size());
    for (const PaperLine& line : p_.lines) rows_.push_back(RowOf(line));
  }

  // Lays the paper out; draws only when `total_pages` is known (the first,
  // dry pass counts the pages). Returns the number of pages.
  int Lay(bool draw, int total_pages) {
    // Resets the per-pass state, so the second call starts again from page one.
    draw_ = draw;
    total_pages_ = total_pages;
    page_ = 0;
    NewPage();
    Parties();
    TableHeader();
    for (const Row& row : rows_) TableRow(row);
    // An empty table still gets a muted placeholder line, 2 mm below the header.
    if (rows_.empty()) Flow({{"No lines.", 9, false, kMuted}}, 2);
    if (HasPrices(p_.kind)) Totals();
    Notes();
    return page_;
  }

 private:
  // ---- drawing, skipped in the dry pass ----
  void T(double x, double baseline, const Span& r) {
    // Every drawing helper checks draw_, so the dry pass runs the same code and only moves the
    // cursor.
    if (draw_) c_.Text(x, baseline, r.text, r.size, r.bold, r.color);
  }
  void TRight(double right, double baseline, const Span& r) {
    if (draw_) c_.TextRight(right, baseline, r.text, r.size, r.bold, r.color);
  }
  void Rule(double y, Gray color = kRule, double width = 0.2) {
    if (draw_) c_.Line(kLeft, y, kRight, y, width, color);
  }

  // Wraps through Wrap with the canvas to the given width; every resulting line carries the same
  // size, weight and colour.
  Spans Lines(std::string_view text, double size, double width, bool bold = false, Gray color = {}) const {
    Spans runs;
    for (std::string& line : Wrap(c_, text, size, width))
      runs.push_back({std::move(line), size, bold, color});
    return runs;
  }

  // Draws the lines from the top at y; returns the height taken.
  double Block(double x, double y, const Spans& runs, double right = 0) {
    // Each baseline sits one ascent below the line's top; with right > 0, lines end flush at that
    // x instead of starting at x.
    double at = y;
    for (const Span& r : runs) {
      if (right > 0) {
        TRight(right, at + Ascent(r.size), r);
      } else {
        T(x, at + Ascent(r.size), r);
      }
      at += LineHeight(r.size);
    }
    return at - y;
  }

  // ---- pages ----
  void NewPage() {
    // The footer comes first so every page gets one; the head that follows sets y_ for the page's
    // content.
    ++page_;
    if (draw_) c_.AddPage();
    Footer();
    if (page_ == 1) {
      Letterhead();
    } else {
      RunningHead();
    }
  }

  // Shared by the running head and the footer; revision 0 adds no suffix.
  std::string DocumentLine() const {
    std::string line = std::string(KindTitle(p_.kind)) + " " + p_.number;
    if (p_.revision > 0) line += " rev. " + std::to_string(p_.revision);
    return line;
  }

  // The company on the left; the document and the page count on the right,
  // with the company a line higher when both do not fit side by side.
  void Footer() {
    Rule(kFooterRule);
    std::string left = p_.company.name;
    if (!p_.company.abn.empty()) left += "  ·  ABN " + AbnText(p_.company.abn);
    const std::string right =
        DocumentLine() + "    Page " + std::to_string(page_) + " of " + std::to_string(total_pages_);
    // 6 mm is the least gap between the two texts at 7.5 pt; when the sum passes 180 mm, the
    // company line moves up by LineHeight(7.5) ≈ 3.44 mm.
    const bool side_by_side = c_.TextWidth(left, 7.5) + c_.TextWidth(right, 7.5) + 6 <= kWidth;
    T(kLeft, side_by_side ? kFooterBaseline : kFooterBaseline - LineHeight(7.5), {left, 7.5, false, kMuted});
    TRight(kRight, kFooterBaseline, {right, 7.5, false, kMuted});
  }

  // The document on the right, and the company on the left where it fits.
  void RunningHead() {
    const std::string document = DocumentLine();
    // The company name is dropped, rather than overlapping the document line, when both do not fit
    // with a 6 mm gap.
    if (c_.TextWidth(p_.company.name, 10) + c_.TextWidth(document, 10) + 6 <= kWidth) {
      T(kLeft, kTop + 4, {p_.company.name, 10, true, {}});
    }
    TRight(kRight, kTop + 4, {document, 10, true, {}});
    Rule(kTop + 7);
    // Content on later pages starts at 24 mm, 3 mm under the rule at 21 mm.
    y_ = kTop + 10;
  }

  void Letterhead() {
    double x = kLeft;
    // Drawing advances x by the width Image returns for a 16 mm high image; the dry pass works
    // that width out from the pixel aspect ratio, without touching the canvas.
    if (logo_ != nullptr && draw_) x += c_.Image(*logo_, kLeft, kTop, 16) + 4;
    if (logo_ != nullptr && !draw_) x += 16.0 * logo_->width / logo_->height + 4;
    // The company block ends at 112 mm; without a logo it wraps to 97 mm.
    const double left_width = 112 - x;
    const CompanyDetails& co = p_.company;
    double y = kTop;
    y += Block(x, y, Lines(co.name, 13, left_width, true));
    y += 1;
    Spans details = Lines(co.street_address, 8.5, left_width);
    // The postal address is shown only when it is set and differs from the street address.
    if (!co.postal_address.empty() && co.postal_address != co.street_address) {
      for (Span& r : Lines("Postal: " + co.postal_address, 8.5, left_width)) details.push_back(std::move(r));
    }
    std::string contact;
    if (!co.phone.empty()) contact += "Phone " + co.phone;
    if (!co.email.empty()) contact += (contact.empty() ? "" : "  ·  ") + co.email;
    for (Span& r : Lines(contact, 8.5, left_width)) details.push_back(std::move(r));
    for (Span& r : Lines(co.website, 8.5, left_width)) details.push_back(std::move(r));
    // An invoice without an ABN prints a notice in its place.
    if (!co.abn.empty()) {
      details.push_back({"ABN " + AbnText(co.abn), 8.5, true, {}});
    } else if (p_.kind == PaperKind::kInvoice) {
      details.push_back({"ABN not set", 8.5, true, {}});
    }
    y += Block(x, y, details);

    // The right-hand column holds the kind title at 16 pt, then the facts.
    double ry = kTop;
    TRight(kRight, ry + Ascent(16), {KindTitle(p_.kind), 16, true, {}});
    ry += LineHeight(16) + 1.5;
    ry += Facts(ry);
    // Content starts 3 mm below whichever column ran longer, after a heavier 0.4 mm rule and 4 mm
    // of space.
    y_ = std::max(y, ry) + 3;
    Rule(y_, {0.2}, 0.4);
    y_ += 4;
  }

  // The paper's own facts, labels and values, top right; returns the height.
  double Facts(double y) {
    // Revision always appears, even at 0; the dates appear only when the paper has one, and an
    // invoice adds its due date and its terms in days.
    std::vector<std::pair<std::string, std::string>> facts;
    facts.emplace_back("Number", p_.number);
    facts.emplace_back("Revision", std::to_string(p_.revision));
    const std::string date = DateText(p_.date);
    if (!date.empty()) facts.emplace_back(p_.kind == PaperKind::kInvoice ? "Issue date" : "Date", date);
    if (!p_.date.IsZero() && p_.kind == PaperKind::kQuote) {
      facts.emplace_back("Valid until", DateText(AddDays(p_.date, p_.company.quote_validity_days)));
    }
    if (!p_.date.IsZero() && p_.kind == PaperKind::kInvoice) {
      facts.emplace_back("Due date", DateText(AddDays(p_.date, p_.company.payment_terms_days)));
    }
    if (p_.kind == PaperKind::kInvoice) {
      facts.emplace_back("Terms", std::to_string(p_.company.payment_terms_days) + " days");
    }
    if (!p_.customer_reference.empty()) facts.emplace_back("Your reference", p_.customer_reference);
    constexpr double kLabelX = 128;
    constexpr double kValueX = 153;
    double at = y;
    // Each label at 8.5 pt shares the baseline of its value's first 9 pt line. Values wrap to 42
    // mm (195 − 153) and may take several lines, pushing the next fact down. Number and Due date
    // are bold.
    for (const auto& [label, value] : facts) {
      T(kLabelX, at + Ascent(9), {label, 8.5, false, kMuted});
      at += Block(kValueX, at, Lines(value, 9, kRight - kValueX, label == "Number" || label == "Due date"));
    }
    return at - y;
  }

  // ---- who it goes to ----
  void Parties() {
    // Up to three columns 62 mm apart (x at 15, 77 and 139), each wrapped to 54 mm. A purchase
    // order shows To and Deliver to, a packing list shows Customer and Ship to, and the other
    // kinds add Bill to between them.
    const Party& party = p_.party;
    Spans who;
    for (Span& r : Lines(party.name.empty() ? "—" : party.name, 9.5, 54, true)) who.push_back(std::move(r));
    if (!party.attention.empty()) {
      for (Span& r : Lines("Attention: " + party.attention, 9, 54)) who.push_back(std::move(r));
    }
    std::vector<std::pair<const char*, Spans>> columns;
    const bool order = p_.kind == PaperKind::kPurchaseOrder;
    columns.emplace_back(order ? "To" : "Customer", std::move(who));
    if (p_.kind != PaperKind::kPackingList && !order)
      columns.emplace_back("Bill to", Lines(party.bill_to, 9, 54));
    columns.emplace_back(order ? "Deliver to" : "Ship to", Lines(party.ship_to, 9, 54));
    double height = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
      const double x = kLeft + static_cast<double>(i) * 62;
      T(x, y_ + Ascent(8), {columns[i].first, 8, true, kMuted});
      Spans& runs = columns[i].second;
      // An empty column gets a muted dash, so its heading is not left bare.
      if (runs.empty()) runs.push_back({"—", 9, false, kMuted});
      // The block is as tall as its tallest column: the heading line, 0.5 mm, then the column's
      // lines.
      height = std::max(height, LineHeight(8) + 0.5 + Block(x, y_ + LineHeight(8) + 0.5, runs));
    }
    y_ += height + 3;
    if (!p_.shipping_details.empty()) {
      y_ += Block(kLeft, y_, Lines("Shipping: " + p_.shipping_details, 8.5, kWidth)) + 2;
    }
    y_ += 2;
  }

  // ---- the table ----
  Row RowOf(const PaperLine& line) const {
    // Builds the cells in column order; inner() is the column width less 1.4 mm padding on each
    // side, e.g. 82 − 2.8 = 79.2 mm for the priced description.
    Row row;
    auto inner = [&](size_t i) { return columns_[i].width - 2 * kPad; };
    Spans item = Lines(line.item_number, 9, inner(0));
    // An option line gets an extra bold "Option" under its item number.
    if (line.option) item.push_back({"Option", 8, true, {}});
    row.cells.push_back(std::move(item));
    row.cells.push_back(Lines(line.quantity, 9, inner(1)));
    Spans description = Lines(line.title, 9, inner(2), true);
    for (Span& r : Lines(line.description, 8, inner(2), false, kMuted)) description.push_back(std::move(r));
    row.cells.push_back(std::move(description));
    // A packing list row stops at three cells, matching its three columns.
    if (!HasPrices(p_.kind)) return row;
    std::string unit, discount, total;
    // A text price fills both unit and total. Figures appear only when the line is priced, and a
    // percentage discount wins over money off, which prints negated. An unpriced line leaves the
    // three cells empty.
    if (!line.text_price.empty()) {
      unit = total = line.text_price;
    } else if (line.priced) {
      unit = pricing::Money(line.unit_cents);
      total = pricing::Money(line.total_cents);
      if (line.discount_percent_hundredths) {
        discount = PercentShort(*line.discount_percent_hundredths);
      } else if (line.discount_cents != 0) {
        discount = pricing::Money(-line.discount_cents);
      }
    }
    row.cells.push_back(Lines(unit, 9, inner(3)));
    row.cells.push_back(Lines(discount, 9, inner(4)));
    // An option's total is not bold, which sets it apart from the lines that are counted.
    row.cells.push_back(Lines(total, 9, inner(5), line.option ? false : true));
    return row;
  }

  // A 6.5 mm grey band with its titles 4.4 mm down; table_top_ records where rows begin, so
  // TableRow can tell when a page holds no row yet.
  void TableHeader() {
    constexpr double kHeight = 6.5;
    if (draw_) c_.FillBox(kLeft, y_, kWidth, kHeight, kHeaderFill);
    double x = kLeft;
    for (const Column& col : columns_) {
      const Span title{col.title, 8, true, {}};
      if (col.right) {
        TRight(x + col.width - kPad, y_ + 4.4, title);
      } else {
        T(x + kPad, y_ + 4.4, title);
      }
      x += col.width;
    }
    y_ += kHeight;
    table_top_ = y_;
  }

  // The tallest cell plus 1.4 mm above and below; a cell with no lines counts as 0.
  double RowHeight(const Row& row) const {
    double h = 0;
    for (const Spans& cell : row.cells) h = std::max(h, Height(cell));
    return h + 2 * kPad;
  }

  // Right-aligned columns pass their inner right edge to Block; a rule closes each row.
  void DrawCells(const Row& row) {
    double x = kLeft;
    for (size_t i = 0; i < row.cells.size(); ++i) {
      const Column& col = columns_[i];
      Block(x + kPad, y_ + kPad, row.cells[i], col.right ? x + col.width - kPad : 0);
      x += col.width;
    }
    y_ += RowHeight(row);
    Rule(y_);
  }

  // A row on the page; a row that does not fit goes to the next page whole,
  // or, when it would not fit on any page, is split between its lines.
  void TableRow(Row row) {
    // A row that fits is drawn and the loop ends. If rows already sit on this page and the row
    // fits a fresh page's table, it moves whole to a new page. That space is 278 − 30.5 = 247.5
    // mm, where 30.5 is the running head's 24 mm plus the 6.5 mm header. Only a taller row, or a
    // row that meets the bottom on an empty table, is split.
    for (;;) {
      const double height = RowHeight(row);
      if (y_ + height <= kBottom) return DrawCells(row);
      // The 0.01 allows for floating-point error when comparing y_ with the table top.
      const bool fresh_page = y_ <= table_top_ + 0.01;
      if (!fresh_page && height <= kBottom - (kTop + 10 + 6.5)) {
        NewPage();
        TableHeader();
        continue;
      }
      // Take the lines of each cell that fit in the room left.
      const double room = kBottom - y_ - 2 * kPad;
      Row part;
      bool any = false;
      for (Spans& cell : row.cells) {
        Spans taken;
        // Each cell takes lines from its top while they fit in room; with 10 mm of room, two 9 pt
        // lines (8.25 mm) fit and a third does not.
        double used = 0;
        size_t n = 0;
        while (n < cell.size() && used + LineHeight(cell[n].size) <= room) used += LineHeight(cell[n++].size);
        taken.assign(cell.begin(), cell.begin() + static_cast<std::ptrdiff_t>(n));
        // The taken lines are removed, so the next pass of the loop works on what is left.
        cell.erase(cell.begin(), cell.begin() + static_cast<std::ptrdiff_t>(n));
        any = any || n > 0;
        part.cells.push_back(std::move(taken));
      }
      // Nothing is drawn when no cell could give up a line; the rest still goes to the next page.
      if (any) DrawCells(part);
      NewPage();
      TableHeader();
      // Once every cell is empty the row is done; otherwise the loop places the rest under the new
      // header, where it may fit or be split again.
      if (std::all_of(row.cells.begin(), row.cells.end(), [](const Spans& r) { return r.empty(); })) return;
    }
  }

  // ---- after the table ----
  void Totals() {
    // Three label and value rows, Subtotal, GST and Total, are set right under the table at 10 pt
    // spacing.
    std::vector<std::pair<Span, Span>> rows;
    const PaperTotals& t = p_.totals;
    rows.push_back({{"Subtotal", 9, false, {}}, {pricing::Money(t.subtotal_cents), 9, false, {}}});
    if (t.gst) {
      rows.push_back({{"GST " + PercentShort(t.gst_rate_hundredths), 9, false, {}},
                      {pricing::Money(t.gst_cents), 9, false, {}}});
    } else {
      rows.push_back({{"GST", 9, false, {}}, {"GST-free", 9, false, {}}});
    }
    rows.push_back({{t.gst ? "Total including GST" : "Total", 10, true, {}},
                    {pricing::Money(t.total_cents), 10, true, {}}});
    const bool options =
        std::any_of(p_.lines.begin(), p_.lines.end(), [](const PaperLine& l) { return l.option; });
    // The block is kept whole: 3 mm plus three rows of about 4.59 mm, plus the option note when
    // any line is an option. If it would pass kBottom, it starts a new page, with no table header.
    const double height =
        3 + static_cast<double>(rows.size()) * LineHeight(10) + (options ? LineHeight(8) + 1 : 0);
    if (y_ + height > kBottom) NewPage();
    y_ += 3;
    for (const auto& [label, value] : rows) {
      // Labels start at 120 mm; values end 1.4 mm inside the right margin, in line with the Total
      // column's cells.
      T(120, y_ + Ascent(10), label);
      TRight(kRight - kPad, y_ + Ascent(10), value);
      y_ += LineHeight(10);
    }
    if (options) {
      y_ += 1;
      TRight(kRight - kPad, y_ + Ascent(8),
             {"Lines marked Option are not included in the total.", 8, false, kMuted});
      y_ += LineHeight(8);
    }
    y_ += 3;
  }

  // Lines from the left margin, moving to a new page where they do not fit.
  void Flow(const Spans& runs, double gap_before) {
    // Breaks line by line, so a long section can run over pages; each new page's head resets y_.
    y_ += gap_before;
    for (const Span& r : runs) {
      if (y_ + LineHeight(r.size) > kBottom) NewPage();
      T(kLeft, y_ + Ascent(r.size), r);
      y_ += LineHeight(r.size);
    }
  }

  void Section(const char* heading, Spans body) {
    if (body.empty()) return;
    // runs[1] below is the body's first line, which exists because an empty body has already
    // returned. The check also counts the 3 mm gap that Flow adds.
    Spans runs{{heading, 9, true, {}}};
    for (Span& r : body) runs.push_back(std::move(r));
    // The heading stays with its first line.
    if (y_ + 3 + LineHeight(9) + LineHeight(runs[1].size) > kBottom) NewPage();
    Flow(runs, 3);
  }

  void Notes() {
    const CompanyDetails& co = p_.company;
    if (p_.kind == PaperKind::kInvoice) {
      Spans pay;
      // The payment note gives the terms, then the due date when the paper has a date. Then come
      // the bank details joined by dots, or a not-set notice, and the number to quote.
      std::string due = "Payment is due within " + std::to_string(co.payment_terms_days) + " days";
      if (!p_.date.IsZero()) due += ", by " + DateText(AddDays(p_.date, co.payment_terms_days));
      for (Span& r : Lines(due + ".", 9, kWidth)) pay.push_back(std::move(r));
      std::string bank;
      if (!co.bank_name.empty()) bank += co.bank_name;
      if (!co.bank_account_name.empty())
        bank += (bank.empty() ? "" : "  ·  ") + ("Account name: " + co.bank_account_name);
      if (!co.bank_bsb.empty()) bank += (bank.empty() ? "" : "  ·  ") + ("BSB " + co.bank_bsb);
      if (!co.bank_account_number.empty()) {
        bank += (bank.empty() ? "" : "  ·  ") + ("Account " + co.bank_account_number);
      }
      if (bank.empty()) bank = "Bank details not set";
      for (Span& r : Lines("Pay by transfer to: " + bank, 9, kWidth)) pay.push_back(std::move(r));
      for (Span& r : Lines("Please quote " + p_.number + " as the payment reference.", 9, kWidth)) {
        pay.push_back(std::move(r));
      }
      Section("Payment", std::move(pay));
    }
    // A quote without a date gets no validity section.
    if (p_.kind == PaperKind::kQuote && !p_.date.IsZero()) {
      Section("Validity",
              Lines("This quote is valid until " + DateText(AddDays(p_.date, co.quote_validity_days)) + ".",
                    9, kWidth));
    }
    // Notes come last; Section skips them when the comments wrap to no lines.
    Section("Notes", Lines(p_.comments, 9, kWidth));
  }

  Canvas& c_;
  const Paper& p_;
  const pdf::PngImage* logo_;
  std::vector<Column> columns_;
  // Wrapped table rows, filled once by Prepare.
  std::vector<Row> rows_;
  bool draw_ = false;
  // 0 in the dry pass, where the footer text is built but never drawn.
  int total_pages_ = 0;
  int page_ = 0;
  // Top of the next thing to place, in millimetres from the top of the page.
  double y_ = kTop;
  double table_top_ = kTop;
};

}  // namespace

// A null face in the options means the process-wide default face; if that fails to load, the call
// ends with its error.
Result<DrawnPaper> DrawPaper(const Paper& paper, const DrawOptions& options) {
  const FontFace* face = options.face;
  if (face == nullptr) {
    const Result<FontFace>& loaded = DefaultFace();
    if (!loaded.error.ok()) return {{}, loaded.error};
    face = &loaded.value;
  }
  std::shared_ptr<const pdf::PngImage> logo;
  // An empty path skips the logo; an unreadable one leaves logo null, and the paper is drawn
  // without it.
  if (!options.logo_path.empty()) logo = CachedLogo(options.logo_path);

  Cleaner cleaner(*face);
  const Paper printable = Printable(paper, cleaner);
  DrawnPaper out;
  // The missing characters are known once cleaning ends, before any drawing.
  out.missing = cleaner.Take();

  Canvas canvas(*face);
  if (Error err = canvas.error(); !err.ok()) return {{}, err};
  Layout layout(canvas, printable, logo.get());
  layout.Prepare();
  // The dry pass counts pages so the drawing pass can print the page total.
  const int pages = layout.Lay(false, 0);
  layout.Lay(true, pages);
  auto [bytes, err] = canvas.Bytes();
  if (!err.ok()) return {{}, err};
  out.pdf = std::move(bytes);
  // Taken from the canvas, which holds only the drawing pass's pages, because the dry pass never
  // calls AddPage.
  out.pages = canvas.PageCount();
  return {std::move(out), {}};
}

}  // namespace kez::papers

/*
 * Builds one fixed sample paper for the papers' tests and keeps drawn PDFs and their page pictures
 * in the KEZ_PAPER_PICTURES folder. Priced runs each line's strings through pricing::PriceLine and
 * copies the resulting figures into a PaperLine. SamplePaper then turns the finished lines back
 * into pricing::LineFigures, so its totals come from pricing::TotalsOf and are not written in by
 * hand. SavePdf and SavePictures share that folder: SavePictures renders the path SavePdf returns
 * and counts the pictures by the same name.
 */
#include "papers/paper_tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pricing/line.h"
#include "support/command.h"

namespace kez::papers::testing {
namespace {

// Quantity, price and discounts reach PriceLine as raw strings, with an empty string where a
// discount is absent. The PaperLine keeps the quantity string but takes every cent figure from
// PriceLine's result.
PaperLine Priced(const std::string& item, const std::string& qty, const std::string& title,
                 const std::string& unit, const std::string& percent, const std::string& amount,
                 bool option = false) {
  pricing::LineInput in;
  in.quantity = qty;
  in.unit_price = unit;
  in.discount_percent = percent;
  in.discount_amount = amount;
  in.option = option;
  auto [f, err] = pricing::PriceLine(in);
  PaperLine line;
  line.item_number = item;
  line.quantity = qty;
  line.title = title;
  line.option = option;
  line.priced = true;
  line.unit_cents = f.unit_cents;
  line.discount_percent_hundredths = f.discount_percent_hundredths;
  line.discount_cents = f.discount_total;
  line.total_cents = f.net_total;
  return line;
}

}  // namespace

Paper SamplePaper(PaperKind kind) {
  Paper p;
  p.kind = kind;
  p.company.name = "Kestrel Instruments Pty Ltd";
  p.company.abn = "51824753556";
  p.company.street_address = "4 Foundry Lane\nAdelaide SA 5000";
  p.company.phone = "08 8123 4567";
  p.company.email = "sales@kestrel.example";
  p.company.bank_name = "Coastal Bank";
  p.company.bank_account_name = "Kestrel Instruments";
  p.company.bank_bsb = "065-123";
  p.company.bank_account_number = "10987654";
  p.company.payment_terms_days = 14;
  // Only the party's name depends on kind; every other party field is the same for each kind.
  p.party.name = kind == PaperKind::kPurchaseOrder ? "Hydro Pumps GmbH" : "Zakład Wodny Łódź";
  p.party.attention = "Zoë Ørsted";
  p.party.bill_to = "ul. Piotrkowska 12\n90-001 Łódź\nPoland";
  p.party.ship_to = "Warehouse 3\nRua Augusta 100\nSão Paulo";
  p.number = "QX-1042";
  p.revision = 2;
  p.date = Timestamp::FromCivil({2024, 3, 7, 9, 0, 0, 0});
  p.customer_reference = "PO 77-Zürich";
  p.lines.push_back(Priced("1", "4", "Pressure gauge 100 mm", "125.00", "10", ""));
  p.lines.back().description = "Glycerine filled, stainless case\n0–16 bar";
  p.lines.push_back(Priced("2", "2", "Ball valve DN50", "80.50", "", "11.00"));
  p.lines.push_back(Priced("3", "1", "Spare seal kit", "42.00", "", "", true));
  // Built without Priced, so priced and the cent fields keep PaperLine's defaults, and text_price
  // is the only thing that sets this line apart.
  PaperLine tba;
  tba.item_number = "4";
  tba.quantity = "1";
  tba.title = "Commissioning on site";
  tba.text_price = "TBA";
  p.lines.push_back(tba);
  // Only kind, option and net_total are copied back, so TotalsOf sees each line's net cents and
  // whether it is an option or a text line.
  std::vector<pricing::LineFigures> figures;
  for (const PaperLine& l : p.lines) {
    pricing::LineFigures f;
    f.kind = l.priced ? pricing::LineFigures::Kind::kPriced : pricing::LineFigures::Kind::kText;
    f.option = l.option;
    f.net_total = l.total_cents;
    figures.push_back(f);
  }
  const pricing::Totals t = pricing::TotalsOf(figures, true, 1000);
  // The flag and the 1000 given to TotalsOf are stored beside its subtotal, gst and total, so the
  // paper carries the same inputs its totals were computed from.
  p.totals = {true, 1000, t.subtotal, t.gst, t.total};
  return p;
}

std::string SavePdf(const std::string& pdf, const std::string& name) {
  // create_directories leaves an existing folder alone, and the stream below truncates any earlier
  // file of this name.
  std::filesystem::create_directories(KEZ_PAPER_PICTURES);
  const std::string path = std::string(KEZ_PAPER_PICTURES) + "/" + name + ".pdf";
  std::ofstream(path, std::ios::binary) << pdf;
  return path;
}

int SavePictures(const std::string& pdf_path, const std::string& name) {
  const std::string prefix = std::string(KEZ_PAPER_PICTURES) + "/" + name;
  // pdftoppm names its pages prefix-N.png. Its error output is discarded, so a failed run shows
  // only as a low count.
  kez::testing::CommandOutput("pdftoppm -r 60 -png " + kez::testing::ShellQuoted(pdf_path) + " " +
                              kez::testing::ShellQuoted(prefix) + " 2>/dev/null");
  int made = 0;
  // The count comes from the folder, not from pdftoppm. Every .png whose name starts with the name
  // and a hyphen is counted, including any already there.
  for (const auto& entry : std::filesystem::directory_iterator(KEZ_PAPER_PICTURES)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(name + "-", 0) == 0 && entry.path().extension() == ".png") ++made;
  }
  return made;
}

}  // namespace kez::papers::testing

// Cost of a document's paper: the CPU and wall time of DrawPaper for a
// 200-line tax invoice and for a document of three pages, averaged over
// repeated draws after a first one (which also reads the font's character
// map, once per process, and is printed apart). The drawing is the server's
// whole CPU cost of a print beside its few reads of the database. Prints
// figures; asserts nothing.
//
//   print_bench [REPEATS]     (default 30)
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "papers/draw.h"
#include "pricing/line.h"

namespace {

using kez::papers::Paper;
using kez::papers::PaperKind;
using kez::papers::PaperLine;

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// An invoice of `lines` priced lines, each with a title over two lines and
// a description, names in several scripts, totals from the pricing unit.
Paper Invoice(int lines) {
  Paper p;
  p.kind = PaperKind::kInvoice;
  p.company.name = "Kestrel Instruments Pty Ltd";
  p.company.abn = "51824753556";
  p.company.street_address = "4 Foundry Lane\nAdelaide SA 5000";
  p.company.bank_name = "Coastal Bank";
  p.company.bank_bsb = "065-123";
  p.company.bank_account_number = "10987654";
  p.party = {"Zakład Wodny Łódź", "Zoë Ørsted", "ul. Piotrkowska 12\n90-001 Łódź",
             "Rua Augusta 100\nSão Paulo"};
  p.number = "INV-20417";
  p.date = kez::Timestamp::FromCivil({2024, 3, 7, 9, 0, 0, 0});
  std::vector<kez::pricing::LineFigures> figures;
  for (int i = 1; i <= lines; ++i) {
    kez::pricing::LineInput in;
    in.quantity = std::to_string(i % 12 + 1);
    in.unit_price = std::to_string(40 + i) + ".50";
    in.discount_percent = i % 3 == 0 ? "7.5" : "";
    in.option = i % 25 == 0;
    auto [f, err] = kez::pricing::PriceLine(in);
    PaperLine line;
    line.item_number = std::to_string(i);
    line.quantity = in.quantity;
    line.title = "Pressure transmitter " + std::to_string(i) + ", Zürich series, stainless wetted parts";
    line.description = "Range 0–400 bar, 4–20 mA, G½ process connection";
    line.option = in.option;
    line.priced = true;
    line.unit_cents = f.unit_cents;
    line.discount_percent_hundredths = f.discount_percent_hundredths;
    line.total_cents = f.net_total;
    p.lines.push_back(line);
    figures.push_back(f);
  }
  const kez::pricing::Totals t = kez::pricing::TotalsOf(figures, true, 1000);
  p.totals = {true, 1000, t.subtotal, t.gst, t.total};
  return p;
}

void Measure(const char* name, const Paper& paper, int repeats) {
  double cpu = CpuMs();
  auto wall = std::chrono::steady_clock::now();
  auto [first, err] = kez::papers::DrawPaper(paper);
  if (!err.ok()) {
    std::fprintf(stderr, "%s: %s\n", name, err.message().c_str());
    std::exit(1);
  }
  const double first_cpu = CpuMs() - cpu;
  const double first_wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  cpu = CpuMs();
  wall = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) kez::papers::DrawPaper(paper);
  const double each_cpu = (CpuMs() - cpu) / repeats;
  const double each_wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count() / repeats;
  std::printf(
      "%-26s %3d lines %2d pages %7zu bytes   first %6.1f ms CPU %6.1f ms wall   then %6.1f ms CPU %6.1f ms "
      "wall\n",
      name, static_cast<int>(paper.lines.size()), first.pages, first.pdf.size(), first_cpu, first_wall,
      each_cpu, each_wall);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 30;
  // 3 pages: the first holds the letterhead, the next two the rest.
  Paper three = Invoice(40);
  Paper invoice = Invoice(200);
  Measure("3-page document", three, repeats);
  Measure("200-line tax invoice", invoice, repeats);
  std::printf("target: a 3-page document under 20 ms of server CPU\n");
  return 0;
}

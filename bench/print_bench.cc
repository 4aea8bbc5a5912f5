// Cost of a document's paper: the CPU and wall time of DrawPaper for a
// 200-line tax invoice and for a document of three pages, and of the
// 60-line quote PDF (letterhead, details, items and totals, saved to a file
// in a temporary folder), averaged over repeated draws after a first one
// (which also reads the font's character map and decodes the logo, once per
// process, and is printed apart). Run from the project's folder: the quote's
// logo is read from static/. The drawing is the server's
// whole CPU cost of a print beside its few reads of the database. Prints
// figures; asserts nothing.
//
//   print_bench [REPEATS]     (default 30)
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "papers/draw.h"
#include "pricing/line.h"
#include "printouts/layouts.h"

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

// A quote of `lines` items, titles of two lines and over, some unpriced.
kez::pdf::QuotePDFData Quote(int lines) {
  kez::pdf::QuotePDFData data;
  data.document.type.value = "quote";
  data.document.kez_reference = "Q20417";
  data.document.created = kez::Timestamp::FromCivil({2024, 3, 7, 9, 30});
  kez::Customer customer;
  customer.name = "Zakład Wodny Łódź";
  data.customer = customer;
  data.user.first_name = "Zoë";
  data.user.last_name = "Ørsted";
  data.user.email = "zoe@kez.example";
  for (int i = 1; i <= lines; ++i) {
    kez::GetLineItemsTableRow row;
    row.item_number = std::to_string(i);
    row.quantity = std::to_string(i % 12 + 1);
    row.title = "Pressure transmitter " + std::to_string(i) +
                ", Zürich series, stainless wetted parts\nRange 0–400 bar, 4–20 mA, G½ process connection";
    if (i % 9 != 0) {
      row.gross_unit_price = {std::to_string(40 + i) + ".50", true};
      row.gross_price = {std::to_string((40 + i) * (i % 12 + 1)) + ".00", true};
    }
    data.line_items.push_back(row);
  }
  data.currency_symbol = "$";
  data.show_gst = true;
  data.commercial_comments = "Prices in Australian dollars. Delivery 4–6 weeks from order.";
  return data;
}

// The CPU and wall time of generating the quote into a temporary folder.
void MeasureQuote(int lines, int repeats) {
  char dir_template[] = "/tmp/kez-print-bench.XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const kez::pdf::QuotePDFData data = Quote(lines);
  // The generator prints a progress line per step; they would only time the
  // terminal.
  std::fflush(stdout);
  const int saved_stdout = dup(1);
  FILE* null = std::fopen("/dev/null", "w");
  if (saved_stdout < 0 || null == nullptr || dup2(fileno(null), 1) < 0) {
    std::perror("/dev/null");
    std::exit(1);
  }
  auto generate = [&] { return kez::pdf::GenerateQuotePDF(data, dir); };
  double cpu = CpuMs();
  auto wall = std::chrono::steady_clock::now();
  const kez::pdf::SavedPdf first = generate();
  const double first_cpu = CpuMs() - cpu;
  const double first_wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  cpu = CpuMs();
  wall = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) generate();
  const double each_cpu = (CpuMs() - cpu) / repeats;
  const double each_wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count() / repeats;
  std::fflush(stdout);
  dup2(saved_stdout, 1);
  close(saved_stdout);
  std::fclose(null);
  if (!first.error.ok()) {
    std::fprintf(stderr, "quote: %s\n", first.error.message().c_str());
    std::exit(1);
  }
  const auto bytes = std::filesystem::file_size(std::filesystem::path(dir) / first.file_name);
  std::printf(
      "%-26s %3d lines          %7ju bytes   first %6.1f ms CPU %6.1f ms wall   then %6.2f ms CPU %6.2f ms "
      "wall\n",
      "quote PDF", lines, static_cast<uintmax_t>(bytes), first_cpu, first_wall, each_cpu, each_wall);
  std::filesystem::remove_all(dir);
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
  MeasureQuote(60, repeats);
  std::printf("targets: a 3-page document under 20 ms of server CPU; a 60-line quote PDF under 2 ms\n");
  return 0;
}

// Throughput of the template engine: a page rendering a 150-row table of
// enquiry rows (eight fields each, in text, attribute, URL and script
// contexts) executed in a loop, on one thread and on several at once.
// Prints figures; asserts nothing.
//
//   templates_bench [SECONDS] [THREADS]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pages/page_functions.h"
#include "pages/record_value.h"
#include "records/rows.h"
#include "templates/template_set.h"

namespace {

using kez::ListEnquiriesRow;
using kez::templates::Map;
using kez::templates::TemplateSet;
using kez::templates::Value;

// Each enquiry's fields appear in text, attribute (id, title, class), URL (href, hx-get) and
// script (onclick) contexts; $.Page reaches the top-level map from inside range, and {{- trims the
// whitespace before each row.
constexpr const char* kPage = R"~(<!DOCTYPE html>
<html><head><title>Enquiries</title></head>
<body>
<table class="enquiries">
  <thead><tr><th>ID</th><th>Title</th><th>Customer</th><th>Contact</th><th>Status</th><th>Principle</th><th>Created</th><th>Submitted</th></tr></thead>
  <tbody>
  {{- range .Enquiries}}
  <tr id="enquiry-{{.ID}}" hx-get="/enquiries/{{.ID}}" onclick="select({{.ID}})">
    <td><a href="/enquiries/{{.ID}}?from={{$.Page}}">{{.ID}}</a></td>
    <td title="{{.Title}}">{{truncate .Title 40}}</td>
    <td>{{.CustomerName.String}}</td>
    <td>{{.ContactFirstName.String}} {{.ContactLastName.String}}</td>
    <td class="status-{{.StatusID}}">{{.StatusName.String}}</td>
    <td>{{.PrincipleName.String}}</td>
    <td>{{formatDate .Created}}</td>
    <td>{{if .Submitted.Valid}}{{formatDate .Submitted.Time}}{{else}}&ndash;{{end}}</td>
  </tr>
  {{- end}}
  </tbody>
</table>
</body></html>
)~";

std::vector<ListEnquiriesRow> MakeRows() {
  // The titles and names hold &, <, >, and both kinds of quote, so every context has something to
  // escape; odd rows have a submitted time, and even rows render &ndash;.
  std::vector<ListEnquiriesRow> rows(150);
  for (int i = 0; i < 150; ++i) {
    ListEnquiriesRow& r = rows[static_cast<size_t>(i)];
    r.id = 1000 + i;
    r.title = "Supply of centrifugal pumps & <spare> parts for site " + std::to_string(i);
    r.customer_name = {"O'Brien \"Engineering\" Pty Ltd", true};
    r.contact_first_name = {"Mary", true};
    r.contact_last_name = {"Smith-Jones", true};
    r.status_id = i % 5;
    r.status_name = {"Quoted", true};
    r.principle_name = {"Acme <Industrial>", true};
    r.created = kez::Timestamp::FromCivil({2024, 3, 7, 14, 5, i % 60, 0});
    if (i % 2) r.submitted = {kez::Timestamp::FromCivil({2024, 3, 8, 9, 0, 0, 0}), true};
  }
  return rows;
}

// Renders until the time is up; returns renders and bytes.
std::pair<long, long> Loop(const TemplateSet& set, const Value& data, double seconds) {
  long renders = 0, bytes = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // The clock is only read once every 20 renders, so a loop can run up to 19 renders past its
    // deadline.
    for (int i = 0; i < 20; ++i) {
      long n = 0;
      kez::Error err =
          set.Execute([&n](std::string_view piece) { n += static_cast<long>(piece.size()); }, "page", data);
      if (!err.ok()) {
        std::fprintf(stderr, "render failed: %s\n", err.message().c_str());
        std::exit(1);
      }
      bytes += n;
      ++renders;
    }
  }
  return {renders, bytes};
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3;
  int threads = argc > 2 ? std::atoi(argv[2]) : 2;
  TemplateSet set("page", kez::templates::PageFunctions());
  kez::Error err = set.Parse("page", kPage);
  // Finish runs only after a successful Parse, and the set is used only once both have succeeded.
  if (err.ok()) err = set.Finish();
  if (!err.ok()) {
    std::fprintf(stderr, "load failed: %s\n", err.message().c_str());
    return 1;
  }
  std::vector<ListEnquiriesRow> rows = MakeRows();
  Map data;
  // rows lives until main returns, which covers both the single-threaded and the threaded loops.
  data.Set("Enquiries", kez::templates::BorrowRecords(rows));
  data.Set("Page", 1);
  Value page = Value::Borrowed(data);

  auto [renders, bytes] = Loop(set, page, seconds);
  std::printf("templates: 150-row enquiry table, %ld bytes per render\n", bytes / renders);
  // Rates divide by the requested seconds, not by measured time: for example, 30,000 renders over
  // 3 s gives 10,000 renders per second and 0.1 ms per render.
  std::printf("  1 thread:  %8.0f renders/s  %7.1f MB/s  %6.3f ms/render\n", renders / seconds,
              bytes / seconds / 1e6, seconds * 1e3 / static_cast<double>(renders));

  std::atomic<long> total_renders{0}, total_bytes{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // All threads execute the same parsed set against the same page value at the same time.
    pool.emplace_back([&] {
      auto [r, b] = Loop(set, page, seconds);
      total_renders += r;
      total_bytes += b;
    });
  }
  for (auto& t : pool) t.join();
  // The totals are summed over all threads and divided by the same seconds, which gives the
  // combined throughput.
  std::printf("  %d threads: %8.0f renders/s  %7.1f MB/s (one parsed set shared)\n", threads,
              total_renders / seconds, total_bytes / seconds / 1e6);
  return 0;
}

// The template manager against a copy of a small template directory
// (fixtures/site), altered per test.
#include "pages/template_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "pages/record_value.h"
#include "records/models.h"
#include "records/rows.h"

namespace kez {
namespace {

namespace fs = std::filesystem;
using templates::Map;
using templates::StringSink;
using templates::Value;

// Gives each test its own copy of the fixture site in a uniquely named temporary directory, so a
// test can add, change or delete files without touching the sources or other tests.
class SiteDir {
 public:
  SiteDir() {
    std::random_device rd;
    // Two random numbers side by side make a name that concurrent test processes are unlikely to
    // share.
    dir_ = fs::temp_directory_path() / ("kez-templates-" + std::to_string(rd()) + std::to_string(rd()));
    fs::copy(fs::path(KEZ_SOURCE_DIR) / "tests/pages/fixtures/site", dir_, fs::copy_options::recursive);
  }
  ~SiteDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    // Creates missing parent folders first, so a file can go into a folder the fixture lacks.
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel) << text;
  }
  void Remove(const std::string& rel) { fs::remove_all(dir_ / rel); }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// The layout's fixed head and tail, which wrap every full page render.
const char kHead[] =
    "<!DOCTYPE html>\n<html><head><title>kez</title></head>\n<body><nav><a href=\"/\">Home</a></nav>";
const char kTail[] = "<footer>kez</footer></body></html>\n";

struct Rendered {
  std::string out;
  Error err;
};

// Keeps the written text and the error together, because a failed render can still leave partial
// output.
Rendered RenderPage(const TemplateManager& m, std::string_view key, const Value& data) {
  Rendered r;
  r.err = m.Render(StringSink(&r.out), key, data);
  return r;
}

// Uses EXPECT, since ASSERT cannot return from a non-void helper. A failed load gives a null
// pointer, which each caller checks with ASSERT_TRUE.
std::unique_ptr<TemplateManager> MustLoad(const SiteDir& site) {
  auto [manager, err] = NewTemplateManager(site.path());
  EXPECT_TRUE(err.ok()) << err.message();
  return std::move(manager);
}

TEST(TemplateManager, RendersPagesWithLayoutsPartialsAndTableFiles) {
  SiteDir site;
  auto m = MustLoad(site);
  ASSERT_TRUE(m);

  Customer c;
  c.name = "A&B Pty";
  c.notes = "long notes";
  Map data;
  data.Set("Customers", templates::RecordsValue(std::vector<Customer>{c}));
  // The table file's definition wins over the index page's own.
  auto r = RenderPage(*m, "customers/index.html", Value::Borrowed(data));
  // The notes "long notes" are cut to their first five bytes plus ..., which shows that the table
  // file's cell was used, and A&B is escaped.
  EXPECT_TRUE(r.err.ok()) << r.err.message();
  EXPECT_EQ(r.out, std::string(kHead) +
                       "<h1>Customers</h1><table><tr><td>A&amp;B Pty</td><td>long ...</td></tr></table>" +
                       kTail);

  // An empty definition in the page does not replace the partial's footer.
  Map home;
  home.Set("Title", "Dashboard");
  // The home page sets only the title, and the head and tail still come from the layout and
  // partials.
  r = RenderPage(*m, "index.html", Value::Borrowed(home));
  EXPECT_EQ(r.out, std::string(kHead) + "<h1>Dashboard</h1>" + kTail);

  Map view;
  view.Set("DocType", "quote");
  view.Set("Total", 1234.5);
  // The view page for a quote prints the type capitalised and passes the total through currency,
  // so 1234.5 shows as $1234.50.
  r = RenderPage(*m, "documents/view.html", Value::Borrowed(view));
  EXPECT_EQ(r.out, std::string(kHead) + "<p>Quote $1234.50</p>" + kTail);
}

TEST(TemplateManager, RenderPartialExecutesANamedTemplate) {
  SiteDir site;
  auto m = MustLoad(site);
  ASSERT_TRUE(m);
  ListEnquiriesRow row;
  row.id = 7;
  row.title = "<Pumps>";
  row.created = Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 0});
  std::vector<ListEnquiriesRow> rows{row};
  Map data;
  data.Set("Enquiries", templates::BorrowRecords(rows));
  std::string out;
  // RenderPartial runs one named template from the given page's set, with no layout around it.
  Error err =
      m->RenderPartial(StringSink(&out), "enquiries/table.html", "enquiry-table", Value::Borrowed(data));
  EXPECT_TRUE(err.ok()) << err.message();
  // The title is escaped, the id goes into the link, and the time shows as a date only.
  EXPECT_EQ(out,
            "<table><tr><td><a href=\"/enquiries/7\">&lt;Pumps&gt;</a></td><td>2024-03-07</td></tr></table>");
}

TEST(TemplateManager, RenderFragmentExecutesATemplateOfThePartials) {
  SiteDir site;
  // Writing a partial before loading makes its row template available as a fragment.
  site.Write("partials/rows.html", "{{define \"row\"}}<tr><td>{{.}}</td></tr>{{end}}");
  auto m = MustLoad(site);
  ASSERT_TRUE(m);
  struct {
    std::string name;
    Value data;
    std::string out, error;
  } cases[] = {
      {"row", "<b>", "<tr><td>&lt;b&gt;</td></tr>", ""},
      {"nav", Value(), "<nav><a href=\"/\">Home</a></nav>", ""},
      // Pages' own templates are not fragments.
      {"enquiry-table", Value(), "", "no template \"enquiry-table\""},
      {"missing", Value(), "", "no template \"missing\""},
  };
  for (const auto& c : cases) {
    std::string out;
    // Fragments are looked up among the partials alone, so a template that only a page defines is
    // not found. A failed lookup writes nothing.
    Error err = m->RenderFragment(StringSink(&out), c.name, c.data);
    EXPECT_EQ(out, c.out) << c.name;
    if (c.error.empty()) {
      EXPECT_TRUE(err.ok()) << c.name << ": " << err.message();
    } else {
      EXPECT_NE(err.message().find(c.error), std::string::npos) << c.name << ": " << err.message();
    }
  }
}

TEST(TemplateManager, UnknownKeyOrTemplateWritesNothing) {
  SiteDir site;
  site.Remove("layouts");  // loading still succeeds, but no set defines "base"
  auto m = MustLoad(site);
  ASSERT_TRUE(m);
  // A key that names no loaded page gives a fixed message. A page whose set lacks base names that
  // template. In both cases nothing reaches the sink.
  auto r = RenderPage(*m, "customers/edit.html", Value());
  EXPECT_EQ(r.err.message(), "Template not found");
  EXPECT_EQ(r.out, "");
  r = RenderPage(*m, "customers/show.html", Value());
  EXPECT_NE(r.err.message().find("\"base\""), std::string::npos) << r.err.message();
  EXPECT_EQ(r.out, "");
}

TEST(TemplateManager, ExecutionErrorFollowsPartialOutput) {
  SiteDir site;
  // The page asks for a field that Customer lacks, so execution fails partway through the page.
  site.Write("customers/show.html", "{{define \"content\"}}<p>{{.Customer.Nickname}}</p>{{end}}");
  auto m = MustLoad(site);
  ASSERT_TRUE(m);
  Map data;
  data.Set("Customer", templates::RecordValue(Customer{}));
  auto r = RenderPage(*m, "customers/show.html", Value::Borrowed(data));
  // Output goes to the sink as it is produced, so the head and <p> written before the failing
  // field stay.
  EXPECT_EQ(r.out, std::string(kHead) + "<p>");
  EXPECT_NE(r.err.message().find("can't evaluate field Nickname in type Customer"), std::string::npos)
      << r.err.message();
}

TEST(TemplateManager, WhichFilesTakePart) {
  struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> writes;  // file, text ("" removes it)
    const char* title;                                        // the home page's <title>
  } cases[] = {
      {"files outside the patterns are ignored",
       {{"layouts/site.htm", "{{broken"},
        {"layouts/sub/x.html", "{{broken"},
        {"partials/notes.txt", "{{broken"}},
       "kez"},
      {"layouts in ascending name order",
       {{"layouts/z.html", "{{define \"title\"}}Z{{end}}"},
        {"layouts/a.html", "{{define \"title\"}}A{{end}}"}},
       "Z"},
      {"partials come after layouts",
       {{"layouts/z.html", "{{define \"title\"}}Z{{end}}"},
        {"partials/a.html", "{{define \"title\"}}P{{end}}"}},
       "P"},
      {"the page comes after partials",
       {{"partials/a.html", "{{define \"title\"}}P{{end}}"},
        {"index.html", "{{define \"title\"}}Home{{end}}"}},
       "Home"},
      {"a top-level table.html joins only the home page",
       {{"table.html", "{{define \"title\"}}T{{end}}"}},
       "T"},
  };
  // Each case starts from a fresh copy. Templates load as layouts in ascending file name, then
  // partials, then the page, and a later definition of a name replaces an earlier one. .htm and
  // .txt files and layouts in subfolders are not parsed, so their broken syntax causes no error.
  for (const auto& c : cases) {
    SiteDir site;
    for (const auto& [file, text] : c.writes) site.Write(file, text);
    auto [m, err] = NewTemplateManager(site.path());
    ASSERT_TRUE(err.ok()) << c.name << ": " << err.message();
    auto r = RenderPage(*m, "index.html", Value());
    EXPECT_NE(r.out.find(std::string("<title>") + c.title + "</title>"), std::string::npos) << c.name << "\n"
                                                                                            << r.out;
    r = RenderPage(*m, "customers/show.html", Value());
    // A top-level table.html joins only the home page's set, so another page keeps the default
    // title.
    if (std::string(c.title) == "T") {
      EXPECT_NE(r.out.find("<title>kez</title>"), std::string::npos) << r.out;
    }
  }
}

TEST(TemplateManager, LoadErrors) {
  struct {
    const char* name;
    const char* file;
    const char* text;  // nullptr removes the file
    const char* error;
  } cases[] = {
      {"a missing page file, even one that view.html would do without", "documents/orderack-view.html",
       nullptr, "documents/orderack-view.html"},
      {"a syntax error names file and line", "products/form.html", "ok\n{{if}}", "products/form.html:2: "},
      {"an unknown function", "products/show.html", "{{define \"content\"}}{{shout .}}{{end}}",
       "function \"shout\" not defined"},
      {"a template the escaper refuses", "products/show.html",
       "{{define \"content\"}}<a href=\"{{if .X}}/x?{{end}}{{.Y}}\">{{end}}",
       "ambiguous context within a URL"},
      {"a bad layout fails every set", "layouts/broken.html", "{{end}}", "layouts/broken.html:1"},
  };
  // Any single bad file makes the whole load fail. No manager is returned, and the message names
  // the file, the line or the cause.
  for (const auto& c : cases) {
    SiteDir site;
    if (c.text)
      site.Write(c.file, c.text);
    else
      site.Remove(c.file);
    auto [m, err] = NewTemplateManager(site.path());
    EXPECT_FALSE(m) << c.name;
    EXPECT_NE(err.message().find(c.error), std::string::npos) << c.name << ": " << err.message();
  }
}

TEST(TemplateManager, ManyThreadsRenderOneSet) {
  SiteDir site;
  auto m = MustLoad(site);
  ASSERT_TRUE(m);
  std::vector<Customer> customers(50);
  for (size_t i = 0; i < customers.size(); ++i) customers[i].name = "Customer <" + std::to_string(i) + ">";
  Map data;
  data.Set("Customers", templates::BorrowRecords(customers));
  // The expected text comes from one single-threaded render of the same data. Then 4 threads
  // render it 100 times each through the one shared manager.
  std::string want = RenderPage(*m, "customers/index.html", Value::Borrowed(data)).out;
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write the same element.
  std::vector<int> mismatches(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        if (RenderPage(*m, "customers/index.html", Value::Borrowed(data)).out != want) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace kez

// The template parser, the contextual escaper and execution over any
// template text, with the page functions and page-like data whose texts are
// full of markup. Text that holds no '<' cannot produce one: every value an
// action writes is escaped for where it lands.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "pages/page_functions.h"
#include "templates/template_set.h"
#include "templates/value.h"

namespace {

using kez::templates::Map;
using kez::templates::Value;

const Value& Data() {
  static const Value* data = [] {
    Map item;
    item.Set("Title", "<b>Pump</b> & \"valve\" 'x'");
    item.Set("Price", 12.5);
    item.Set("Quantity", 3);
    Map page;
    page.Set("Name", "<script>alert(1)</script>");
    page.Set("URL", "javascript:alert(1)");
    page.Set("Style", "expression(alert(1))");
    page.Set("Count", 42);
    page.Set("Zero", 0);
    page.Set("Price", 1234.505);
    page.Set("Flag", true);
    page.Set("Nil", nullptr);
    page.Set("When", kez::Timestamp::FromUnix(1709805909, 120000000));
    page.Set("Items", std::vector<Value>{Value(item), Value(item)});
    page.Set("Words", std::vector<Value>{"a<b", "c&d", "</script>", ""});
    page.Set("Item", Value(item));
    return new Value(std::move(page));
  }();
  return *data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kez::templates::TemplateSet set("fuzz", kez::templates::PageFunctions());
  if (!set.Parse("page", text).ok()) return 0;
  if (!set.Finish().ok()) return 0;
  std::string out;
  (void)set.Execute(kez::templates::StringSink(&out), "page", Data());
  if (text.find('<') == std::string_view::npos) {
    FUZZ_CHECK(out.find('<') == std::string::npos, "values never write markup");
  }
  return 0;
}

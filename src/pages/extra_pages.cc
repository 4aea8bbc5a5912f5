/*
 * Loads the extra HTML pages from one directory at startup: each key gets its own TemplateSet,
 * built from every layout, then every partial, then the page itself. Load stops at the first
 * missing file or parse error and returns no pages. Render looks up the key's set and runs its
 * "base" template.
 */
#include "pages/extra_pages.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "pages/page_functions.h"

namespace kez {
namespace {

namespace fs = std::filesystem;

// The ".html" files directly in dir/sub, by name; none when it is missing.
std::vector<std::string> ListHtml(const fs::path& dir, std::string_view sub) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads turn a missing directory, or any error while reading it, into the end
  // of the listing instead of an exception.
  for (fs::directory_iterator it(dir / sub, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.ends_with(".html") && it->is_regular_file(ec)) names.push_back(std::string(sub) + "/" + name);
  }
  // Sorting by name makes the parse order the same on every run, whatever order the directory
  // returns.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

Result<std::unique_ptr<ExtraPages>> ExtraPages::Load(const fs::path& dir,
                                                     std::span<const std::string_view> keys) {
  std::unique_ptr<ExtraPages> pages(new ExtraPages);
  std::vector<std::string> files = ListHtml(dir, "layouts");
  for (std::string& partial : ListHtml(dir, "partials")) files.push_back(std::move(partial));
  for (std::string_view key : keys) {
    fs::path page = dir / key;
    std::error_code ec;
    if (!fs::is_regular_file(page, ec)) {
      return {nullptr, Error("template: open " + page.generic_string() + ": no such file")};
    }
    templates::TemplateSet set(page.filename().string(), templates::PageFunctions());
    std::vector<std::string> set_files = files;
    // The page is parsed last, after the shared layouts and partials.
    set_files.emplace_back(key);
    for (const std::string& file : set_files) {
      fs::path path = dir / file;
      if (Error err = set.ParseFile(path, path.generic_string()); !err.ok()) return {nullptr, err};
    }
    if (Error err = set.Finish(); !err.ok()) return {nullptr, err};
    pages->sets_.emplace(std::string(key), std::move(set));
  }
  return {std::move(pages), Error()};
}

Error ExtraPages::Render(const templates::Sink& w, std::string_view key, const templates::Value& data) const {
  auto it = sets_.find(key);
  if (it == sets_.end()) return Error("Template not found");
  // Each page's set is run from "base", whatever the name of the key's file.
  return it->second.Execute(w, "base", data);
}

}  // namespace kez

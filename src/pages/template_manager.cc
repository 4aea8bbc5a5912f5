/*
 * Builds and serves the page templates. New lists the shared layouts and partials and parses them
 * once into fragments_. It then parses, for each page key, a fresh TemplateSet from the shared
 * files, the page file and whichever extras exist, and stores it under that key. Render,
 * RenderPartial and RenderFragment only look sets up and execute them, so nothing in the manager
 * changes after New.
 */
#include "pages/template_manager.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "pages/page_functions.h"

namespace kez {

namespace {

namespace fs = std::filesystem;
using templates::TemplateSet;

// The ".html" files directly in dir/sub, in ascending order of name; none
// when the folder is missing.
std::vector<std::string> ListHtml(const fs::path& dir, std::string_view sub) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable folder from throwing: the loop simply
  // ends, and increment stops it on any later error.
  for (fs::directory_iterator it(dir / sub, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The regular-file test skips directories that happen to be named like "x.html".
    if (name.ends_with(".html") && it->is_regular_file(ec)) {
      names.push_back(std::string(sub) + "/" + name);
    }
  }
  // Sorted so the files parse in the same order, whatever order the directory lists them in.
  std::sort(names.begin(), names.end());
  return names;
}

// The files a page's set takes after the page file itself, if they exist.
std::vector<std::string> Extras(std::string_view key) {
  // documents/view.html takes the five document views into its own set; each of them is also
  // loaded as a page of its own.
  if (key == "documents/view.html") {
    return {"documents/quote-view.html", "documents/invoice-view.html", "documents/purchase-order-view.html",
            "documents/orderack-view.html", "documents/packinglist-view.html"};
  }
  fs::path path(key);
  if (path.filename() != "index.html") return {};
  // Any ".../index.html" takes its sibling table: "customers/index.html" gives
  // "customers/table.html", and the top-level "index.html" gives "table.html".
  return {(path.parent_path() / "table.html").generic_string()};
}

}  // namespace

const std::array<std::string_view, 26>& TemplateManager::PageKeys() {
  static constexpr std::array<std::string_view, 26> kKeys = {
      "customers/index.html",
      "customers/show.html",
      "customers/form.html",
      "customers/table.html",
      "products/index.html",
      "products/show.html",
      "products/form.html",
      "products/table.html",
      "purchase-orders/index.html",
      "purchase-orders/show.html",
      "purchase-orders/form.html",
      "purchase-orders/table.html",
      "enquiries/index.html",
      "enquiries/show.html",
      "enquiries/form.html",
      "enquiries/table.html",
      "documents/index.html",
      "documents/show.html",
      "documents/table.html",
      "documents/view.html",
      "documents/quote-view.html",
      "documents/invoice-view.html",
      "documents/purchase-order-view.html",
      "documents/orderack-view.html",
      "documents/packinglist-view.html",
      "index.html",
  };
  return kKeys;
}

Result<std::unique_ptr<TemplateManager>> TemplateManager::New(const fs::path& dir) {
  std::unique_ptr<TemplateManager> manager(new TemplateManager);
  std::vector<std::string> shared = ListHtml(dir, "layouts");
  for (std::string& partial : ListHtml(dir, "partials")) shared.push_back(std::move(partial));
  for (const std::string& file : shared) {
    fs::path path = dir / file;
    Error err = manager->fragments_.ParseFile(path, path.generic_string());
    if (!err.ok()) return {nullptr, err};
  }
  // Finish runs once all shared files are parsed; any failure up to this point returns no manager.
  if (Error err = manager->fragments_.Finish(); !err.ok()) return {nullptr, err};

  for (std::string_view key : PageKeys()) {
    fs::path page = dir / key;
    std::error_code ec;
    // Page files are required, unlike extras: a missing one fails the whole load, with its path in
    // the message.
    if (!fs::is_regular_file(page, ec)) {
      return {nullptr, Error("template: open " + page.generic_string() + ": no such file")};
    }
    // Each page set parses the shared files again itself, so sets share no parsed templates with
    // each other or with fragments_.
    std::vector<std::string> files = shared;
    files.emplace_back(key);
    for (std::string& extra : Extras(key)) {
      if (fs::is_regular_file(dir / extra, ec)) files.push_back(std::move(extra));
    }
    // The set is named after the page's file name, so "customers/index.html" gives "index.html".
    TemplateSet set(page.filename().string(), templates::PageFunctions());
    for (const std::string& file : files) {
      fs::path path = dir / file;
      Error err = set.ParseFile(path, path.generic_string());
      if (!err.ok()) return {nullptr, err};
    }
    Error err = set.Finish();
    if (!err.ok()) return {nullptr, err};
    manager->templates_.emplace(std::string(key), std::move(set));
  }
  return {std::move(manager), Error()};
}

Error TemplateManager::Render(const templates::Sink& w, std::string_view name,
                              const templates::Value& data) const {
  return RenderPartial(w, name, "base", data);
}

Error TemplateManager::RenderPartial(const templates::Sink& w, std::string_view template_file,
                                     std::string_view template_name, const templates::Value& data) const {
  // The map's std::less<> comparator lets a string_view key be looked up without building a
  // std::string.
  auto it = templates_.find(template_file);
  if (it == templates_.end()) return Error("Template not found");
  return it->second.Execute(w, template_name, data);
}

Error TemplateManager::RenderFragment(const templates::Sink& w, std::string_view name,
                                      const templates::Value& data) const {
  return fragments_.Execute(w, name, data);
}

}  // namespace kez

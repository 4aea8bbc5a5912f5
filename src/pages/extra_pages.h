// ExtraPages: page sets for the pages that came after the fixed set of the
// TemplateManager (a principle's page, the panels of a customer's page).
// Each set is made like the manager's: the layouts, the partials, then the
// page file, with the same three page functions; a page renders by its
// "base" and a panel file by the "fragment" that it defines. Loaded once at
// start-up and immutable afterwards, so any number of threads render at once.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "templates/template_set.h"
#include "templates/value.h"

namespace kez {

class ExtraPages {
 public:
  // Loads each key (a path under dir, written with "/"); the first missing
  // file or parse error fails the whole load and names the file.
  static Result<std::unique_ptr<ExtraPages>> Load(const std::filesystem::path& dir,
                                                  std::span<const std::string_view> keys);

  // Executes the template "base" of the set `key`; "Template not found"
  // when there is no such set.
  Error Render(const templates::Sink& w, std::string_view key, const templates::Value& data) const;

 private:
  ExtraPages() = default;
  std::map<std::string, templates::TemplateSet, std::less<>> sets_;
};

}  // namespace kez

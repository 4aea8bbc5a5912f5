// The page templates: loads one template set per page key from a template
// directory at start-up (its layouts, its partials, the page file and the
// page's extra files, with the page functions), and one set of the layouts
// and partials alone for the fragments that handlers answer; renders a
// page, a named part of it or a fragment into a sink. After New the
// manager never changes; any number of threads may render at once without
// locks. Errors are returned as values.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

#include "core/error.h"
#include "pages/page_functions.h"
#include "templates/template_set.h"
#include "templates/value.h"

namespace kez {

class TemplateManager {
 public:
  // The 26 page keys, in the order they are loaded.
  static const std::array<std::string_view, 26>& PageKeys();

  // Loads every page set from dir. Fails on the first error: a page file
  // missing or unreadable (the error names it), a syntax error, a call of an
  // unknown function, or a template the escaper refuses.
  static Result<std::unique_ptr<TemplateManager>> New(const std::filesystem::path& dir);

  // Executes the template "base" of the page set name. A name that is not a
  // loaded page fails with "Template not found" and writes nothing; an error
  // during execution comes after what was already written.
  Error Render(const templates::Sink& w, std::string_view name, const templates::Value& data) const;
  // Executes template_name of the page set template_file, likewise.
  Error RenderPartial(const templates::Sink& w, std::string_view template_file,
                      std::string_view template_name, const templates::Value& data) const;
  // Executes the template name defined in the partials (or layouts) on
  // their own, likewise; an unknown name fails with nothing written.
  Error RenderFragment(const templates::Sink& w, std::string_view name, const templates::Value& data) const;

 private:
  TemplateManager() : fragments_("partials", templates::PageFunctions()) {}
  std::map<std::string, templates::TemplateSet, std::less<>> templates_;
  templates::TemplateSet fragments_;
};

inline Result<std::unique_ptr<TemplateManager>> NewTemplateManager(const std::filesystem::path& dir) {
  return TemplateManager::New(dir);
}

}  // namespace kez

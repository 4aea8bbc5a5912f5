// A set of named templates that can call each other: each parsed text adds
// a template under the name given (for a file, its file name) and one per
// {{define}} or {{block}} in it. A later definition replaces an earlier one
// of the same name, except that an empty definition never replaces a
// non-empty one. Finish() escapes the set for HTML (or freezes it as plain
// text); after that the set is immutable and any number of threads may
// Execute it at once without locks. Errors are returned, never thrown.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/error.h"
#include "templates/exec.h"
#include "templates/functions.h"
#include "templates/node.h"
#include "templates/value.h"

namespace kez::templates {

class TemplateSet {
 public:
  enum class Escaping { kHtml, kNone };

  // functions are callable by name from every template, beside (or in place
  // of) the built-in ones of that name.
  explicit TemplateSet(std::string name, const FunctionMap& functions = {},
                       Escaping escaping = Escaping::kHtml);
  // Parsed templates point at the set's functions: move, never copy.
  TemplateSet(const TemplateSet&) = delete;
  TemplateSet& operator=(const TemplateSet&) = delete;
  TemplateSet(TemplateSet&&) = default;
  TemplateSet& operator=(TemplateSet&&) = default;

  // Adds the templates of text; source names it in messages (default: name).
  Error Parse(std::string_view name, std::string_view text, std::string_view source = {});
  // Reads the file and parses it under its file name; source as above.
  Error ParseFile(const std::filesystem::path& path, std::string_view source = {});
  // Escapes every template for where it lands in HTML; fails on markup the
  // escaper cannot follow or actions it cannot escape safely. No Parse after.
  Error Finish();

  // Executes the template called name with data as its dot. Fails with
  // nothing written when there is no such template; an error during
  // execution comes after what was written before it.
  Error Execute(const Sink& sink, std::string_view name, const Value& data) const;

  bool Has(std::string_view name) const;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  FunctionMap functions_;
  Escaping escaping_;
  bool finished_ = false;
  TreeMap trees_;
};

// Sinks for the common destinations; the target must outlive the sink.
Sink StringSink(std::string* out);
Sink StreamSink(std::ostream* out);

}  // namespace kez::templates

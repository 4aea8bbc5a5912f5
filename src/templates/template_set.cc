/*
 * Collects parsed templates into one map by name, escapes them once, and then executes them. Parse
 * and ParseFile add trees only before Finish. Finish either runs the HTML escaper over every tree
 * or leaves them as they are. Execute works only after Finish, looking up a tree by name and
 * running it against the whole map so that calls between templates resolve.
 */
#include "templates/template_set.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "templates/escape.h"
#include "templates/parse.h"

namespace kez::templates {

TemplateSet::TemplateSet(std::string name, const FunctionMap& functions, Escaping escaping)
    : name_(std::move(name)), functions_(BuiltinFunctions()), escaping_(escaping) {
  // Builtins are loaded first, so a caller function with the same name replaces the builtin.
  for (const auto& [fname, f] : functions) functions_[fname] = f;
}

Error TemplateSet::Parse(std::string_view name, std::string_view text, std::string_view source) {
  if (finished_) return Error("template: " + name_ + ": cannot parse after the set is finished");
  std::vector<Tree> parsed;
  Error err = ParseTemplate(name, source.empty() ? name : source, text, functions_, &parsed);
  if (!err.ok()) return err;
  for (Tree& tree : parsed) {
    auto& slot = trees_[tree.name];
    // An empty tree is stored only when the name is new. It never overwrites an existing tree,
    // whether that tree is empty or not.
    if (slot && IsEmptyTree(tree.root)) continue;
    slot = std::make_shared<Tree>(std::move(tree));
  }
  return Error();
}

Error TemplateSet::ParseFile(const std::filesystem::path& path, std::string_view source) {
  std::string label = source.empty() ? path.string() : std::string(source);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error("template: cannot read " + label);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Error("template: cannot read " + label);
  return Parse(path.filename().string(), text.str(), label);
}

Error TemplateSet::Finish() {
  if (finished_) return Error();
  // Set before escaping, so a failed escape still leaves the set closed to further Parse calls.
  finished_ = true;
  if (escaping_ == Escaping::kNone) return Error();
  return EscapeTemplates(&trees_);
}

Error TemplateSet::Execute(const Sink& sink, std::string_view name, const Value& data) const {
  if (!finished_) return Error("template: " + name_ + ": executed before Finish");
  auto it = trees_.find(name);
  if (it == trees_.end()) {
    return Error("template: no template \"" + std::string(name) + "\" associated with template \"" + name_ +
                 "\"");
  }
  return ExecuteTree(trees_, *it->second, data, sink);
}

bool TemplateSet::Has(std::string_view name) const { return trees_.find(name) != trees_.end(); }

Sink StringSink(std::string* out) {
  return [out](std::string_view piece) { out->append(piece); };
}

Sink StreamSink(std::ostream* out) {
  return
      [out](std::string_view piece) { out->write(piece.data(), static_cast<std::streamsize>(piece.size())); };
}

}  // namespace kez::templates

// The parse tree of a template: text, actions and control structures, with
// the pipelines, commands and operands inside actions. Built by the parser,
// annotated once by the escaper (which escapers each action applies), then
// only read, by any number of executions at once. Pipelines are immutable and
// shared between copies of a tree, so copying a tree for another context is
// cheap.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "templates/value.h"

namespace kez::templates {

struct Function;
struct Pipe;

// Where a node starts: line and column (both from 1) in its source.
struct Pos {
  int line = 0;
  int col = 0;
};

enum class ArgType : uint8_t {
  kDot,       // .
  kNil,       // nil
  kConstant,  // true, "text", `raw`, 'c', 42, 1.5
  kField,     // .A.B: fields of dot
  kVariable,  // $x.A.B: a variable and fields of it
  kFunction,  // an identifier naming a function
  kPipe,      // ( pipeline ) with optional fields after it: (.A).B
};

// The index of a field in the object type last seen at one operand. Many
// executions share it; relaxed atomics suffice because each store is one
// complete (type, index) pair and a stale one is merely a miss.
class FieldCache {
 public:
  FieldCache() = default;
  FieldCache(const FieldCache&) {}
  FieldCache& operator=(const FieldCache&) { return *this; }
  int Find(uint32_t type_id) const {
    uint64_t v = slot_.load(std::memory_order_relaxed);
    return (v >> 32) == type_id ? static_cast<int>(v & 0xFFFFFFFF) : -1;
  }
  void Store(uint32_t type_id, int index) const {
    slot_.store((static_cast<uint64_t>(type_id) << 32) | static_cast<uint32_t>(index),
                std::memory_order_relaxed);
  }

 private:
  mutable std::atomic<uint64_t> slot_{0};
};

// An operand of a command.
struct Arg {
  ArgType type = ArgType::kDot;
  Pos pos;
  std::string source;                    // as written, for messages
  std::string name;                      // kVariable: "$x"; kFunction: its name
  std::vector<std::string> fields;       // kField, kVariable, kPipe: the fields that follow
  std::vector<FieldCache> field_caches;  // one per field
  Value constant;                        // kConstant; numbers as written (int if integral text)
  // Numbers convert to what a function asks for, as untyped constants do.
  bool is_number = false;
  bool number_is_int = false;    // an integer value that fits int64
  bool number_is_float = false;  // representable as a float
  int64_t int_value = 0;
  double float_value = 0;
  const Function* function = nullptr;  // kFunction
  std::shared_ptr<const Pipe> pipe;    // kPipe
};

// One stage of a pipeline: an operand, or a function and its arguments.
struct Command {
  Pos pos;
  std::vector<Arg> args;
};

struct Pipe {
  Pos pos;
  std::string source;              // as written, for messages
  bool is_assign = false;          // $x = ... rather than $x := ...
  std::vector<std::string> decls;  // variables declared or assigned
  std::vector<Command> cmds;
};

enum class NodeType : uint8_t { kText, kAction, kIf, kRange, kWith, kTemplate, kBreak, kContinue };

// How the value of an action is escaped for the context where it lands.
enum class Escaper : uint8_t {
  kHtml,          // element text and quoted attribute values
  kAttrNoSpace,   // unquoted attribute values
  kAttrName,      // an action that writes an attribute name
  kComment,       // inside an HTML, JS or CSS comment: dropped
  kUrlFilter,     // rejects unsafe URL schemes
  kUrlNormalize,  // percent-encodes what a URL may not hold
  kUrlEscape,     // percent-encodes a query or fragment part
  kJsValue,       // a JS expression: the value as a JS literal
  kJsString,      // inside a JS string
  kJsRegexp,      // inside a JS regular expression
  kCssValue,      // a CSS value: only safe values pass
  kCssString,     // inside a CSS string
};

struct Node {
  NodeType type = NodeType::kText;
  Pos pos;
  std::string text;                  // kText: the text; kTemplate: the name of the template called
  std::string target;                // kTemplate: the escaped copy to execute instead (set by the escaper)
  std::shared_ptr<const Pipe> pipe;  // kAction, kIf, kRange, kWith; kTemplate: may be null
  std::vector<Node> list;            // kIf, kRange, kWith: the body
  std::vector<Node> else_list;       // kIf, kRange, kWith: the else branch
  // Set by the escaper on kAction nodes.
  std::vector<Escaper> escapers;
  bool drop_last_command = false;  // a final html or urlquery the escapers replace
};

// A named template: its body and the source it came from.
struct Tree {
  std::string name;
  std::string source;  // the file (or label) it was parsed from, for messages
  std::vector<Node> root;
};

using TreeMap = std::map<std::string, std::shared_ptr<Tree>, std::less<>>;

// True when the body would write nothing but white space.
bool IsEmptyTree(const std::vector<Node>& nodes);

}  // namespace kez::templates

/*
 * Runs a parsed template tree against a data value, with a fresh Executor per ExecuteTree call so
 * no state crosses executions. Walk and WalkNode dispatch each node; actions go through
 * EvalPipeline, EvalCommand, EvalArg and CallFunction to a value, which Write passes through the
 * node's escapers into buf_. buf_ is handed to the sink whenever it reaches kFlushSize and once
 * more at the end. vars_ is a stack of variable scopes that blocks truncate on exit and template
 * calls swap out. Every failure goes through Fail, which keeps only the first error and returns
 * false, so each step returns straight up and the walk unwinds through the kError flow.
 */
#include "templates/exec.h"

#include <array>
#include <span>

#include "templates/escapers.h"
#include "templates/format.h"
#include "templates/functions.h"

namespace kez::templates {

namespace {

using Kind = Value::Kind;

// Calls of templates within templates deeper than this are taken for
// runaway recursion.
constexpr int kMaxDepth = 200;
// Output is handed to the sink in pieces of about this size.
constexpr size_t kFlushSize = 8192;

class Executor {
 public:
  Executor(const TreeMap& trees, const Sink& sink) : trees_(trees), sink_(sink) {
    buf_.reserve(kFlushSize * 2);
  }

  // The data is bound to "$" for the root tree. Flush runs even after an error, so output made
  // before the failure still reaches the sink. error_ stays ok when nothing failed.
  Error Run(const Tree& tree, const Value& data) {
    tree_ = &tree;
    vars_.push_back({"$", data});
    Walk(data, tree.root);
    Flush();
    return error_;
  }

 private:
  // kBreak and kContinue travel up from a break or continue node through Walk until a range loop
  // consumes them; kError means Fail has already recorded the message.
  enum class Flow { kNormal, kBreak, kContinue, kError };

  // name points into the parsed tree's declaration strings or at the literal "$"; lookups compare
  // it by text.
  struct Var {
    std::string_view name;
    Value value;
  };

  void Flush() {
    if (!buf_.empty()) sink_(buf_);
    buf_.clear();
  }

  // Only the first error is kept; later calls return false without replacing it. The position's
  // file and tree name come from tree_, which WalkTemplate switches to the called tree, so a
  // message names the template actually running.
  bool Fail(Pos pos, std::string_view at, const std::string& message) {
    if (!error_.ok()) return false;
    std::string_view name = tree_->name;
    // Example: a tree named "page$x" is reported as "page".
    name = name.substr(0, name.find('$'));  // a context copy reports its original's name
    error_ =
        Error("template: " + tree_->source + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.col) +
              ": executing \"" + std::string(name) + "\" at <" + std::string(at) + ">: " + message);
    return false;
  }

  // Stops at the first node that breaks, continues or fails, so the rest of a body is skipped and
  // that flow reaches the enclosing range or caller.
  Flow Walk(const Value& dot, const std::vector<Node>& list) {
    for (const Node& n : list) {
      Flow f = WalkNode(dot, n);
      if (f != Flow::kNormal) return f;
    }
    return Flow::kNormal;
  }

  Flow WalkNode(const Value& dot, const Node& n) {
    switch (n.type) {
      case NodeType::kText:
        buf_.append(n.text);
        // buf_ is flushed only after a whole node is appended, so one piece can exceed kFlushSize
        // by that node's text.
        if (buf_.size() >= kFlushSize) Flush();
        return Flow::kNormal;
      case NodeType::kAction: return WalkAction(dot, n);
      case NodeType::kIf:
      case NodeType::kWith: return WalkIfOrWith(dot, n);
      case NodeType::kRange: return WalkRange(dot, n);
      case NodeType::kTemplate: return WalkTemplate(dot, n);
      case NodeType::kBreak: return Flow::kBreak;
      case NodeType::kContinue: return Flow::kContinue;
    }
    return Flow::kNormal;
  }

  // Declares or assigns the variables of a pipeline.
  bool SetVars(const Pipe& pipe, const Value& v) {
    // A declaration ($x := ...) pushes a new entry that shadows any outer one of the same name; it
    // lives until the enclosing block truncates vars_.
    for (const std::string& name : pipe.decls) {
      if (!pipe.is_assign) {
        vars_.push_back({name, v});
        continue;
      }
      bool found = false;
      // An assignment ($x = ...) updates only the innermost variable with that name, searching
      // from the end of the stack.
      for (auto it = vars_.rbegin(); it != vars_.rend() && !found; ++it) {
        if (it->name == name) {
          it->value = v;
          found = true;
        }
      }
      if (!found) return Fail(pipe.pos, pipe.source, "undefined variable: " + name);
    }
    return true;
  }

  Flow WalkAction(const Value& dot, const Node& n) {
    Value v;
    if (!EvalPipeline(dot, *n.pipe, n.drop_last_command, &v)) return Flow::kError;
    // An action that declares or assigns variables writes nothing.
    if (!n.pipe->decls.empty()) return SetVars(*n.pipe, v) ? Flow::kNormal : Flow::kError;
    Write(v, n.escapers);
    if (buf_.size() >= kFlushSize) Flush();
    return Flow::kNormal;
  }

  // The value is turned into text once, then each escaper in order rewrites it. Intermediate
  // results alternate between scratch_a_ and scratch_b_, which are reused across writes, and only
  // the last escaper appends straight into buf_.
  void Write(const Value& v, const std::vector<Escaper>& escapers) {
    if (escapers.empty()) {
      AppendText(v, &buf_);
      return;
    }
    std::string_view text;
    size_t k = 0;
    scratch_a_.clear();
    // kJsValue is honoured only in first place, where it works on the value itself rather than its
    // text; it then counts as the first escaper applied.
    if (escapers[0] == Escaper::kJsValue) {
      AppendJsValue(v, &scratch_a_);
      text = scratch_a_;
      k = 1;
    } else if (v.kind() == Kind::kString) {
      // A string is escaped through a view of it, without being copied into scratch_a_.
      text = v.AsString();
    } else {
      AppendText(v, &scratch_a_);
      text = scratch_a_;
    }
    // Swapping after each escaper leaves the newest result in scratch_a_ and the buffer just read
    // in scratch_b_, which the next pass clears. Example with kJsValue, A, B: the literal lands in
    // scratch_a_, A writes scratch_b_ and the swap moves it to scratch_a_, then B appends to buf_.
    for (; k + 1 < escapers.size(); ++k) {
      scratch_b_.clear();
      ApplyEscaper(escapers[k], text, &scratch_b_);
      std::swap(scratch_a_, scratch_b_);
      text = scratch_a_;
    }
    // k equals the size only when kJsValue was the sole escaper; its literal is then copied as is.
    if (k < escapers.size()) {
      ApplyEscaper(escapers[k], text, &buf_);
    } else {
      buf_.append(text);
    }
  }

  Flow WalkIfOrWith(const Value& dot, const Node& n) {
    // Variables declared in the condition are visible in both branches and removed afterwards by
    // resizing back to mark.
    size_t mark = vars_.size();
    Value v;
    Flow f = Flow::kError;
    if (EvalPipeline(dot, *n.pipe, false, &v) && SetVars(*n.pipe, v)) {
      if (v.Truth()) {
        // with rebinds dot to the pipeline's value only in the true branch; if, and every else
        // branch, keep the outer dot.
        f = Walk(n.type == NodeType::kWith ? v : dot, n.list);
      } else {
        f = Walk(dot, n.else_list);
      }
    }
    vars_.resize(mark);
    // A break or continue from either branch is returned to the enclosing range.
    return f;
  }

  // One pass of a range body with its variables set.
  Flow Iterate(const Node& n, const Value& index, const Value& elem) {
    size_t mark = vars_.size();
    const Pipe& pipe = *n.pipe;
    // One declared variable gets the element; two get the index or key and then the element. The
    // range pipeline's declarations are bound only here, never through SetVars.
    if (pipe.decls.size() == 1) {
      vars_.push_back({pipe.decls[0], elem});
    } else if (pipe.decls.size() == 2) {
      vars_.push_back({pipe.decls[0], index});
      vars_.push_back({pipe.decls[1], elem});
    }
    // Dot is the element for the body; the resize drops variables declared in this pass so each
    // pass starts from the same scope.
    Flow f = Walk(elem, n.list);
    vars_.resize(mark);
    return f;
  }

  Flow WalkRange(const Value& dot, const Node& n) {
    Value v;
    if (!EvalPipeline(dot, *n.pipe, false, &v)) return Flow::kError;
    size_t count = 0;
    Flow f = Flow::kNormal;
    switch (v.kind()) {
      case Kind::kList:
        count = v.ListSize();
        for (size_t i = 0; i < count; ++i) {
          // A kContinue just ends this pass; only break and error stop the loop.
          f = Iterate(n, static_cast<int64_t>(i), v.ListAt(i));
          if (f == Flow::kBreak || f == Flow::kError) break;
        }
        break;
      case Kind::kMap:
        count = v.AsMap().entries().size();
        // Map entries are visited in the order entries() holds them, with the key passed as a
        // borrowed string.
        for (const auto& [key, elem] : v.AsMap().entries()) {
          f = Iterate(n, Value::Borrowed(key), elem);
          if (f == Flow::kBreak || f == Flow::kError) break;
        }
        break;
      case Kind::kInt:
        // An integer n iterates 0 to n-1 with index and element both i; zero or a negative n
        // iterates nothing. Example: 3 gives passes for 0, 1 and 2.
        count = v.AsInt() > 0 ? static_cast<size_t>(v.AsInt()) : 0;
        for (size_t i = 0; i < count; ++i) {
          f = Iterate(n, static_cast<int64_t>(i), static_cast<int64_t>(i));
          if (f == Flow::kBreak || f == Flow::kError) break;
        }
        break;
      // nil counts as empty rather than an error, so it reaches the else branch.
      case Kind::kNil: break;
      default:
        Fail(n.pipe->pos, n.pipe->source, "range can't iterate over " + ToText(v));
        return Flow::kError;
    }
    if (f == Flow::kError) return f;
    // The else branch runs with the outer dot only when there was nothing to iterate; a break
    // after at least one element ends the range normally, consuming the break.
    if (count == 0) return Walk(dot, n.else_list);
    return Flow::kNormal;
  }

  Flow WalkTemplate(const Value& dot, const Node& n) {
    // target, when set, names the tree actually run; n.text stays the name shown in messages.
    const std::string& name = n.target.empty() ? n.text : n.target;
    auto it = trees_.find(name);
    if (it == trees_.end()) {
      Fail(n.pos, "template \"" + n.text + "\"", "no such template \"" + n.text + "\"");
      return Flow::kError;
    }
    Value v;
    // Without a pipeline the called template's dot is nil.
    if (n.pipe && !EvalPipeline(dot, *n.pipe, false, &v)) return Flow::kError;
    // The argument is evaluated before the depth check, so its errors are reported first. Calls
    // nested kMaxDepth deep succeed and the next one fails.
    if (depth_ >= kMaxDepth) {
      Fail(n.pos, "template \"" + n.text + "\"",
           "exceeded maximum template depth (" + std::to_string(kMaxDepth) + ")");
      return Flow::kError;
    }
    // The callee sees only its own "$"; the caller's variables are moved aside and restored
    // afterwards, as are tree_ and depth_.
    std::vector<Var> outer_vars = std::move(vars_);
    const Tree* outer_tree = tree_;
    vars_ = {{"$", v}};
    tree_ = it->second.get();
    ++depth_;
    Flow f = Walk(v, tree_->root);
    --depth_;
    tree_ = outer_tree;
    vars_ = std::move(outer_vars);
    // A break or continue cannot leave the called template; it just ends it.
    return f == Flow::kError ? f : Flow::kNormal;
  }

  // Each command's result is passed to the next as its final argument. Example: for .A | printf
  // "%d", printf gets "%d" and then the value of .A.
  bool EvalPipeline(const Value& dot, const Pipe& pipe, bool drop_last, Value* out) {
    size_t n = pipe.cmds.size();
    Value value;
    bool have_final = false;
    for (size_t i = 0; i < n; ++i) {
      const Command& cmd = pipe.cmds[i];
      // With drop_last the last command is not called. Written bare it leaves the piped value
      // unchanged; with operands, a single string operand becomes the value and anything else is
      // joined by Sprint with the piped value last. Example: f .A "b" gives Sprint(.A, "b").
      if (drop_last && i + 1 == n) {
        // The escapers do this stage's work: keep its input as text.
        if (cmd.args.size() > 1) {
          std::vector<Value> args;
          for (size_t a = 1; a < cmd.args.size(); ++a) {
            args.emplace_back();
            if (!EvalArg(dot, cmd.args[a], &args.back())) return false;
          }
          if (have_final) args.push_back(value);
          if (args.size() == 1 && args[0].kind() == Kind::kString) {
            value = args[0];
          } else {
            std::string text;
            Sprint(args, &text);
            value = Value(std::move(text));
          }
        }
        break;
      }
      Value next;
      // have_final is false only for the first command, which gets no piped value.
      if (!EvalCommand(dot, cmd, have_final ? &value : nullptr, &next)) return false;
      value = std::move(next);
      have_final = true;
    }
    *out = std::move(value);
    return true;
  }

  bool EvalCommand(const Value& dot, const Command& cmd, const Value* final, Value* out) {
    const Arg& first = cmd.args[0];
    if (first.type == ArgType::kFunction) {
      return CallFunction(dot, first, std::span<const Arg>(cmd.args).subspan(1), final, out);
    }
    // A field, variable or constant takes no operands and no piped value, so it can only stand
    // alone or start a pipeline.
    if (cmd.args.size() > 1 || final) {
      return Fail(first.pos, first.source, "can't give argument to non-function " + first.source);
    }
    return EvalArg(dot, first, out);
  }

  bool EvalArg(const Value& dot, const Arg& arg, Value* out) {
    switch (arg.type) {
      case ArgType::kDot: *out = dot; return true;
      case ArgType::kNil: *out = Value(); return true;
      case ArgType::kConstant: *out = arg.constant; return true;
      case ArgType::kField: return EvalFields(dot, arg, out);
      case ArgType::kVariable: {
        // Lookup goes from the innermost scope outward, so the latest declaration of a name wins.
        for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
          if (it->name == arg.name) return EvalFields(it->value, arg, out);
        }
        return Fail(arg.pos, arg.source, "undefined variable: " + arg.name);
      }
      case ArgType::kPipe: {
        Value v;
        if (!EvalPipeline(dot, *arg.pipe, false, &v)) return false;
        return EvalFields(v, arg, out);
      }
      // A function named as an operand is called with no operands.
      case ArgType::kFunction: return CallFunction(dot, arg, {}, nullptr, out);
    }
    return false;
  }

  bool EvalFields(const Value& receiver, const Arg& arg, Value* out) {
    if (arg.fields.empty()) {
      *out = receiver;
      return true;
    }
    Value v = receiver;
    for (size_t i = 0; i < arg.fields.size(); ++i) {
      const std::string& field = arg.fields[i];
      if (v.kind() == Kind::kObject) {
        const ObjectType* type = v.object_type();
        // Each field position caches field indexes by object type id, so repeated lookups on the
        // same type skip FindField; a miss looks the field up and stores it.
        int index = arg.field_caches[i].Find(type->id());
        if (index < 0) {
          index = type->FindField(field);
          if (index >= 0) arg.field_caches[i].Store(type->id(), index);
        }
        if (index >= 0) {
          v = type->Field(v.object(), static_cast<size_t>(index));
          continue;
        }
      }
      // Other kinds, and object fields FindField doesn't know, go through FieldByName.
      Value next;
      if (v.FieldByName(field, &next)) {
        v = std::move(next);
        continue;
      }
      // A nil receiver gets its own message, distinct from a value that lacks the field.
      if (v.IsNil()) return Fail(arg.pos, arg.source, "nil pointer evaluating field " + field);
      return Fail(arg.pos, arg.source,
                  "can't evaluate field " + field + " in type " + std::string(v.TypeName()));
    }
    *out = std::move(v);
    return true;
  }

  // Checks that v may be passed where kind is wanted.
  bool CheckKind(const Value& v, ArgKind kind, const Arg& at) {
    // kWanted is indexed by ArgKind's numeric value, so its order must follow ArgKind's
    // enumerators; kAny is accepted before the lookup.
    static constexpr Kind kWanted[] = {Kind::kNil, Kind::kString, Kind::kInt, Kind::kFloat, Kind::kBool};
    if (kind == ArgKind::kAny || v.kind() == kWanted[static_cast<int>(kind)]) return true;
    if (v.IsNil())
      return Fail(at.pos, at.source, "invalid value; expected " + std::string(ArgKindName(kind)));
    return Fail(at.pos, at.source,
                "wrong type for value; expected " + std::string(ArgKindName(kind)) + "; got " +
                    std::string(v.TypeName()));
  }

  // An argument for a parameter of that kind; number constants convert.
  bool EvalArgAs(const Value& dot, const Arg& arg, ArgKind kind, Value* out) {
    // Constants are checked against the parameter at call time: a number converts to an int
    // parameter only when written as an integer, and to a float parameter either way. Example: 2.5
    // for an int parameter fails with "expected integer".
    if (arg.type == ArgType::kConstant && kind != ArgKind::kAny) {
      if (kind == ArgKind::kInt && arg.is_number) {
        if (!arg.number_is_int) return Fail(arg.pos, arg.source, "expected integer; found " + arg.source);
        *out = Value(arg.int_value);
        return true;
      }
      if (kind == ArgKind::kFloat && arg.is_number) {
        *out = Value(arg.float_value);
        return true;
      }
      // Any other constant must already have the wanted kind, numbers counting as int: a quoted
      // "3" for an int parameter fails here.
      if (kind != (arg.is_number                        ? ArgKind::kInt
                   : arg.constant.kind() == Kind::kBool ? ArgKind::kBool
                                                        : ArgKind::kString)) {
        return Fail(arg.pos, arg.source,
                    "expected " + std::string(ArgKindName(kind)) + "; found " + arg.source);
      }
    }
    return EvalArg(dot, arg, out) && CheckKind(*out, kind, arg);
  }

  // Calls fn with the operands args and then final, if any.
  bool CallFunction(const Value& dot, const Arg& fn, std::span<const Arg> args, const Value* final,
                    Value* out) {
    const Function& f = *fn.function;
    size_t given = args.size() + (final ? 1 : 0);
    // and and or skip the arity and kind checks because they evaluate operands one at a time.
    if (f.lazy != Function::Lazy::kNo) return CallAndOr(dot, fn, args, final, out);
    size_t want = f.params.size();
    // A variadic function's last parameter gives the kind of every extra operand, so it needs at
    // least want - 1 operands. Example: variadic (string, any) accepts one operand or more.
    if (f.variadic ? given < want - 1 : given != want) {
      return Fail(fn.pos, fn.source,
                  "wrong number of args for " + fn.name + ": want " +
                      (f.variadic ? "at least " + std::to_string(want - 1) : std::to_string(want)) + " got " +
                      std::to_string(given));
    }
    // Most calls take a few arguments: keep them off the heap.
    std::array<Value, 4> small;
    // Up to four values use the stack array; more go in a vector sized to given.
    std::vector<Value> large(given > small.size() ? given : 0);
    std::span<Value> values =
        given > small.size() ? std::span<Value>(large) : std::span<Value>(small).first(given);
    for (size_t i = 0; i < given; ++i) {
      ArgKind kind = f.params[std::min(i, want - 1)];
      if (i < args.size()) {
        if (!EvalArgAs(dot, args[i], kind, &values[i])) return false;
      } else {
        // The piped value is always the last operand, checked against its parameter's kind and
        // reported at the function's position.
        values[i] = *final;
        if (!CheckKind(values[i], kind, fn)) return false;
      }
    }
    Result<Value> r = f.call(values);
    // An error from the function is wrapped with its name and position; its value is taken only
    // when there was no error.
    if (!r.error.ok()) return Fail(fn.pos, fn.source, "error calling " + fn.name + ": " + r.error.message());
    *out = std::move(r.value);
    return true;
  }

  // and: the first false argument, or the last; or: the first true one, or
  // the last. Arguments after the deciding one are not evaluated.
  bool CallAndOr(const Value& dot, const Arg& fn, std::span<const Arg> args, const Value* final, Value* out) {
    bool is_and = fn.function->lazy == Function::Lazy::kAnd;
    size_t given = args.size() + (final ? 1 : 0);
    if (given == 0)
      return Fail(fn.pos, fn.source, "wrong number of args for " + fn.name + ": want at least 1 got 0");
    for (size_t i = 0; i < given; ++i) {
      if (i < args.size()) {
        if (!EvalArg(dot, args[i], out)) return false;
      } else {
        *out = *final;
      }
      // Stops at the first operand whose truth differs from is_and (false for and, true for or),
      // leaving it in out; if none does, out holds the last one.
      if (out->Truth() != is_and) return true;
    }
    return true;
  }

  // Borrowed from ExecuteTree's caller for the length of the run.
  const TreeMap& trees_;
  const Sink& sink_;
  // The tree being walked, read by Fail for messages.
  const Tree* tree_ = nullptr;
  // Scope stack, innermost last; blocks truncate it to a saved size on exit.
  std::vector<Var> vars_;
  std::string buf_;
  std::string scratch_a_, scratch_b_;
  // Nesting of template calls, checked against kMaxDepth.
  int depth_ = 0;
  // The first recorded error; ok when execution succeeded.
  Error error_;
};

}  // namespace

// A new Executor per call keeps buffers, variables and errors private to this execution.
Error ExecuteTree(const TreeMap& trees, const Tree& tree, const Value& data, const Sink& sink) {
  return Executor(trees, sink).Run(tree, data);
}

}  // namespace kez::templates

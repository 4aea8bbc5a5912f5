/*
 * Walks every parsed template from element text, carrying an escaping context through text,
 * actions, if/with/range branches and template calls. It records on each action node the escapers
 * for the place where its output lands. Text nodes are rewritten: comments are dropped and a "<"
 * that opens no tag becomes "&lt;". A template called from any context other than plain text is
 * served by a copy named after that context and added to the same map. Output contexts are
 * memoised per tree name, which also lets recursive calls end, and a second, dry pass over each
 * range body checks loop re-entry without changing nodes.
 */
#include "templates/escape.h"

#include <optional>
#include <set>

#include "core/text.h"
#include "templates/escape_state.h"
#include "templates/functions.h"

namespace kez::templates {

namespace {

// A context counts as plain text only when Same finds it equal to a default-constructed state.
bool IsPlainText(const EscapeState& c) { return c.Same(EscapeState()); }

// Contexts at the break and continue statements of one range body.
struct RangeContext {
  std::vector<EscapeState> exits;
  std::vector<Pos> positions;
};

class EscapePass {
 public:
  explicit EscapePass(TreeMap* trees) : trees_(trees) {
    // Copies every tree before any is rewritten, so a copy made later for another context starts
    // from the parsed text, not from text already changed for plain-text use.
    for (const auto& [name, tree] : *trees) originals_[name] = std::make_shared<Tree>(*tree);
  }

  Error Run() {
    // Loops over originals_ rather than trees_, so only parsed templates are started from plain
    // text; derived copies are reached only through the calls that need them.
    for (const auto& [name, original] : originals_) {
      auto [c, dname] = EscapeTree(EscapeState(), name);
      if (c.state == State::kError) return Error(c.error);
      if (!IsPlainText(c)) {
        // The fallback to position 1:1 covers a root with no nodes.
        return Error(Where(*original, original->root.empty() ? Pos{1, 1} : original->root.front().pos) +
                     "template \"" + name + "\" ends in a non-text context: " + c.Describe());
      }
    }
    return Error();
  }

 private:
  // Messages carry the file and the line of pos; the column is not shown.
  std::string Where(const Tree& tree, Pos pos) const {
    return "template: " + tree.source + ":" + std::to_string(pos.line) + ": ";
  }
  EscapeState Fail(Pos pos, const std::string& message) const {
    return EscapeState::Error(Where(*current_, pos) + message);
  }
  // An error that a join or transition made is located at pos; one that came
  // from further in already is.
  EscapeState Locate(EscapeState c, bool was_error, Pos pos, std::string_view prefix = {}) const {
    // was_error has to be read by the caller before the join, so an error that already carries a
    // location does not get a second prefix.
    if (c.state == State::kError && !was_error) {
      c.error = Where(*current_, pos) + std::string(prefix) + c.error;
    }
    return c;
  }

  // The output context of template name executed from c, and the name of the
  // copy that serves that context.
  std::pair<EscapeState, std::string> EscapeTree(const EscapeState& c, const std::string& name) {
    std::string dname = name;
    if (!IsPlainText(c)) {
      // Builds the copy's name from "$" and the context description with spaces turned into
      // underscores; for example, a call from a double-quoted attribute value names the copy
      // foo$attr_dq.
      dname += "$";
      for (char ch : c.Describe()) dname.push_back(ch == ' ' ? '_' : ch);
    }
    // A hit both memoises repeated calls and ends recursion: while the tree is still being
    // computed, the input context stored at its start is returned, and the name is flagged so that
    // this assumption is checked once the body is done.
    if (auto it = output_.find(dname); it != output_.end()) {
      if (in_progress_.count(dname)) recursed_.insert(dname);
      return {it->second, dname};
    }
    auto original = originals_.find(name);
    // A missing template fails when executed; an empty one writes nothing.
    if (original == originals_.end() || IsEmptyTree(original->second->root)) return {c, name};
    // For a new context operator[] inserts an empty slot that is filled from the original; for
    // plain text the slot already holds the parsed tree, which is then escaped in place.
    std::shared_ptr<Tree>& tree = (*trees_)[dname];
    if (!tree) {
      tree = std::make_shared<Tree>(*original->second);
      tree->name = dname;
    }
    return {ComputeOutput(c, tree.get()), dname};
  }

  EscapeState ComputeOutput(const EscapeState& c, Tree* tree) {
    // Recursive calls assume the template ends where it starts; checked below.
    output_[tree->name] = c;
    in_progress_.insert(tree->name);
    const Tree* outer = current_;
    current_ = tree;
    EscapeState out = EscapeList(c, &tree->root);
    current_ = outer;
    in_progress_.erase(tree->name);
    if (out.state == State::kError) return out;
    // A recursive call was given the input context as its answer; that holds only if the body
    // really ends in that context.
    if (recursed_.count(tree->name) && !out.Same(c)) {
      return EscapeState::Error(Where(*tree, tree->root.front().pos) +
                                "cannot compute output context for template " + tree->name);
    }
    output_[tree->name] = out;
    return out;
  }

  EscapeState EscapeList(EscapeState c, std::vector<Node>* nodes) {
    // A dead context after break or continue ends the list, so the nodes after it in this list are
    // not visited.
    for (Node& n : *nodes) {
      c = EscapeNode(c, &n);
      if (c.state == State::kError) return c;
      if (c.state == State::kDead) break;
    }
    return c;
  }

  EscapeState EscapeNode(const EscapeState& c, Node* n) {
    switch (n->type) {
      case NodeType::kText: return EscapeText(c, n);
      case NodeType::kAction: return EscapeAction(c, n);
      case NodeType::kIf: return EscapeBranch(c, n, "if");
      case NodeType::kWith: return EscapeBranch(c, n, "with");
      case NodeType::kRange: return EscapeBranch(c, n, "range");
      case NodeType::kTemplate: {
        auto [out, dname] = EscapeTree(c, n->text);
        // An empty target means execution calls the named template itself; a dry pass leaves the
        // target as the first pass set it.
        if (!dry_) n->target = dname == n->text ? std::string() : dname;
        return out;
      }
      case NodeType::kBreak:
      case NodeType::kContinue: {
        // Outside any range body the exit is not recorded, but the dead state still ends the
        // enclosing list.
        if (!ranges_.empty()) {
          ranges_.back()->exits.push_back(c);
          ranges_.back()->positions.push_back(n->pos);
        }
        EscapeState dead;
        dead.state = State::kDead;
        return dead;
      }
    }
    return c;
  }

  EscapeState EscapeText(EscapeState c, Node* n) {
    // Consumes the text in steps returned by ContextAfterText. written marks how much of s has
    // been copied into out; unchanged spans are copied only when a later change needs them, and
    // untouched text is never replaced.
    std::string_view s = n->text;
    std::string out;
    size_t written = 0;
    for (size_t i = 0; i != s.size();) {
      auto [c1, nread] = ContextAfterText(c, s.substr(i));
      size_t i1 = i + nread;
      if (c1.state == State::kError) return Locate(c1, false, n->pos);
      if (c.state == State::kText || c.state == State::kRcdata) {
        // A "<" that opens no tag is written as a character reference, so
        // no value that follows can make it one.
        size_t end = i1;
        // When this step enters a tag or comment, its last "<" opens it and must stay literal, so
        // the search for stray "<" stops before it; for "x<b" the step ends in the tag state, and
        // end moves back to 1.
        if (c1.state != c.state) {
          for (size_t j = end; j > i; --j) {
            if (s[j - 1] == '<') {
              end = j - 1;
              break;
            }
          }
        }
        // For example "a < b" is read in one step that stays in text: the "<" at index 2 is
        // replaced, written becomes 3, and the final append gives "a &lt; b".
        for (size_t j = i; j < end; ++j) {
          if (s[j] == '<' && !EqualsIgnoreCase(s.substr(j, 9), "<!doctype")) {
            out.append(s.substr(written, j - written));
            out.append("&lt;");
            written = j + 1;
          }
        }
      } else if (IsCommentState(c.state) && c.delim == Delim::kNone) {
        // Comments are dropped; a block comment still separates tokens.
        if (c.state == State::kJsBlockComment) {
          // A block comment that crossed a line break becomes a newline, so the line break the
          // script may depend on survives; any other block comment becomes one space, which keeps
          // the tokens on either side apart.
          out.push_back(
              s.substr(written, i1 - written).find_first_of("\n\r") != std::string_view::npos ? '\n' : ' ');
        } else if (c.state == State::kCssBlockComment) {
          out.push_back(' ');
        }
        written = i1;
      }
      if (c.state != c1.state && IsCommentState(c1.state) && c1.delim == Delim::kNone) {
        size_t start = i1 - (c1.state == State::kHtmlComment ? 4 : 2);
        out.append(s.substr(written, start - written));
        written = i1;
      }
      // A step that reads nothing and leaves the state unchanged would loop forever, so the markup
      // is reported instead.
      if (i == i1 && c.state == c1.state) {
        return Fail(n->pos, "cannot follow the markup at " + std::string(s.substr(i, 32)));
      }
      c = c1;
      i = i1;
    }
    if (written != 0 && !dry_) {
      // If the text ends inside a stripped comment, the tail is dropped along with it.
      if (!IsCommentState(c.state) || c.delim != Delim::kNone) out.append(s.substr(written));
      n->text = std::move(out);
    }
    return c;
  }

  // The escaper a command's function stands in for, if it declares one.
  static std::optional<Escaper> EscapesOf(const Command& cmd) {
    if (cmd.args.empty() || cmd.args[0].type != ArgType::kFunction || cmd.args[0].function == nullptr) {
      return std::nullopt;
    }
    return cmd.args[0].function->escapes;
  }

  // which receives the function's name only when true is returned.
  static bool IsPredefined(const Command& cmd, std::string_view* which) {
    if (cmd.args.empty() || cmd.args[0].type != ArgType::kFunction) return false;
    if (cmd.args[0].name != "html" && cmd.args[0].name != "urlquery") return false;
    *which = cmd.args[0].name;
    return true;
  }

  EscapeState EscapeAction(EscapeState c, Node* n) {
    const Pipe& pipe = *n->pipe;
    if (!pipe.decls.empty()) return c;  // an assignment writes nothing
    // Nudge moves a context that sits between tag tokens to where a value would land; for example,
    // just after "=" becomes an unquoted value of that attribute's kind.
    c = Nudge(c);
    const std::string at = "{{" + pipe.source + "}}";
    for (size_t i = 0; i < pipe.cmds.size(); ++i) {
      // html and urlquery are allowed only as the last command, and html is never allowed to end a
      // pipeline inside an unquoted attribute value.
      std::string_view which;
      if (IsPredefined(pipe.cmds[i], &which) &&
          (i + 1 < pipe.cmds.size() ||
           (c.state == State::kAttr && c.delim == Delim::kSpaceOrTagEnd && which == "html"))) {
        return Fail(n->pos,
                    "predefined escaper \"" + std::string(which) + "\" disallowed in template at " + at);
      }
    }
    std::vector<Escaper> s;
    switch (c.state) {
      case State::kError: return c;
      case State::kUrl:
      case State::kCssDqStr:
      case State::kCssSqStr:
      case State::kCssDqUrl:
      case State::kCssSqUrl:
      case State::kCssUrl: {
        bool css_string = c.state == State::kCssDqStr || c.state == State::kCssSqStr;
        // The part of the URL already written decides the escaping. At the start, the whole value
        // is filtered and then normalised (or escaped as a CSS string); before "?" or "#" it is
        // only normalised; in the query or fragment it is fully escaped. kUnknown comes from
        // joined branches that disagree.
        switch (c.url_part) {
          case UrlPart::kNone:
            s.push_back(Escaper::kUrlFilter);
            s.push_back(css_string ? Escaper::kCssString : Escaper::kUrlNormalize);
            break;
          case UrlPart::kPreQuery:
            s.push_back(css_string ? Escaper::kCssString : Escaper::kUrlNormalize);
            break;
          case UrlPart::kQueryOrFrag: s.push_back(Escaper::kUrlEscape); break;
          case UrlPart::kUnknown: return Fail(n->pos, at + " appears in an ambiguous context within a URL");
        }
        break;
      }
      case State::kJs:
        s.push_back(Escaper::kJsValue);
        c.js_ctx = JsCtx::kDivOp;  // a "/" after a value divides
        break;
      case State::kJsDqStr:
      case State::kJsSqStr: s.push_back(Escaper::kJsString); break;
      case State::kJsBqStr: return Fail(n->pos, at + " appears in a JS template literal");
      case State::kJsRegexp: s.push_back(Escaper::kJsRegexp); break;
      case State::kCss: s.push_back(Escaper::kCssValue); break;
      case State::kText:
      case State::kRcdata: s.push_back(Escaper::kHtml); break;
      case State::kAttr: break;  // the delimiter's escaper below
      case State::kAttrName:
      case State::kTag:
        // An action where a tag expects an attribute produces an attribute name, so the state
        // moves on and the output is filtered as a name.
        c.state = State::kAttrName;
        s.push_back(Escaper::kAttrName);
        break;
      default:
        if (!IsCommentState(c.state)) {
          return Fail(n->pos, at + " appears where it cannot be escaped: " + c.Describe());
        }
        s.push_back(Escaper::kComment);
    }
    // The attribute delimiter adds a final escaper. For href="{{.}}" with nothing written yet, s
    // becomes kUrlFilter, kUrlNormalize, kHtml.
    if (c.delim == Delim::kSpaceOrTagEnd)
      s.push_back(Escaper::kAttrNoSpace);
    else if (c.delim != Delim::kNone)
      s.push_back(Escaper::kHtml);
    // Functions at the end of the pipeline that escape for a context
    // themselves take the place of the first escapers, in order.
    size_t first_own = pipe.cmds.size();
    while (first_own > 0 && EscapesOf(pipe.cmds[first_own - 1])) --first_own;
    const size_t own = pipe.cmds.size() - first_own;
    if (own > 0) {
      bool fits = own <= s.size();
      for (size_t k = 0; fits && k < own; ++k) fits = *EscapesOf(pipe.cmds[first_own + k]) == s[k];
      if (!fits) {
        return Fail(n->pos, at + " ends in escaping functions that do not fit its place: " + c.Describe());
      }
      s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(own));
    }
    // A dry pass stores nothing, so the escapers from the first pass over a range body stay in
    // place.
    if (!dry_) {
      // A final html or urlquery gives way to the escaper that does its job.
      std::string_view which;
      bool drop = false;
      // drop is set when a remaining escaper already does what the final predefined function
      // would; for example html in element text, where s holds kHtml.
      if (IsPredefined(pipe.cmds.back(), &which)) {
        for (Escaper e : s) {
          drop = drop || (which == "html" && e == Escaper::kHtml) ||
                 (which == "urlquery" && (e == Escaper::kUrlEscape || e == Escaper::kUrlNormalize));
        }
      }
      n->drop_last_command = drop;
      n->escapers = std::move(s);
    }
    return c;
  }

  EscapeState JoinRange(EscapeState c0, const RangeContext& rc) {
    // Folds each recorded break or continue context into c0 in turn; any error is placed at the
    // statement that caused it.
    for (size_t i = 0; i < rc.exits.size(); ++i) {
      bool was_error = c0.state == State::kError || rc.exits[i].state == State::kError;
      c0 = Locate(Join(c0, rc.exits[i], "range"), was_error, rc.positions[i], "at range loop exit: ");
      if (c0.state == State::kError) return c0;
    }
    return c0;
  }

  EscapeState EscapeBranch(const EscapeState& c, Node* n, std::string_view name) {
    // Every branch starts from c and the result is their join. An empty else list returns c
    // unchanged, so a missing else joins the body with the context from before the node.
    EscapeState c0;
    if (name == "range") {
      RangeContext first;
      ranges_.push_back(&first);
      c0 = EscapeList(c, &n->list);
      ranges_.pop_back();
      if (c0.state != State::kError) c0 = JoinRange(c0, first);
      if (c0.state == State::kError) return c0;
      // The body can run again after itself: it must end where it began.
      RangeContext again;
      ranges_.push_back(&again);
      bool was_dry = dry_;
      // The second pass only works out the context: dry_ stops text rewriting and escaper
      // assignment, so the nodes keep what the first pass set.
      dry_ = true;
      EscapeState c1 = EscapeList(c0, &n->list);
      dry_ = was_dry;
      ranges_.pop_back();
      bool was_error = c1.state == State::kError;
      // If one more run of the body does not end where it began, this join widens the context or
      // fails.
      c0 = Locate(Join(c0, c1, "range"), was_error, n->pos, "on range loop re-entry: ");
      if (c0.state != State::kError) c0 = JoinRange(c0, again);
      if (c0.state == State::kError) return c0;
    } else {
      c0 = EscapeList(c, &n->list);
    }
    EscapeState c1 = EscapeList(c, &n->else_list);
    bool was_error = c0.state == State::kError || c1.state == State::kError;
    return Locate(Join(c0, c1, name), was_error, n->pos);
  }

  // The map being escaped; copies for other contexts are inserted into it.
  TreeMap* trees_;
  TreeMap originals_;  // the trees as parsed: copies for other contexts start from these
  // Output context per tree name, copies included; it holds the input context while that tree's
  // body is being walked.
  std::map<std::string, EscapeState> output_;
  // Names whose bodies are being walked now; a call to one of them is recursion.
  std::set<std::string> in_progress_;
  // Names that were called while in progress; their output must equal their input.
  std::set<std::string> recursed_;
  // Innermost range body last. The pointers refer to locals of EscapeBranch and are popped before
  // those go out of scope.
  std::vector<RangeContext*> ranges_;
  // The tree whose nodes are being walked; its source names the file in errors.
  const Tree* current_ = nullptr;
  bool dry_ = false;  // a second look at a range body: work out contexts, change nothing
};

}  // namespace

// Each call builds a fresh pass, so no memoised context carries over between template sets.
Error EscapeTemplates(TreeMap* trees) { return EscapePass(trees).Run(); }

}  // namespace kez::templates

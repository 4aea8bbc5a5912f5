/*
 * Turns the text of one template file into trees: the file's own body plus one tree per define or
 * block. The lexer runs first over the whole text, and any error token stops the parse. A
 * recursive-descent Parser then walks the tokens with a single cursor, building nodes, pipelines,
 * commands and operands. It tracks the variables in scope and how deeply range bodies nest. Only
 * the first failure is recorded, and each step checks ok() before going further. ParseTemplate
 * fills a private vector and appends to the caller's list only after a fully successful parse.
 */
#include "templates/parse.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/text.h"
#include "core/utf8.h"
#include "templates/format.h"
#include "templates/lex.h"

namespace kez::templates {

namespace {

// Reads the body of a quoted string or character constant (without quotes).
bool Unquote(std::string_view body, std::string* out) {
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out->push_back(body[i]);
      continue;
    }
    if (++i == body.size()) return false;
    char c = body[i];
    switch (c) {
      case 'a': out->push_back('\a'); continue;
      case 'b': out->push_back('\b'); continue;
      case 'f': out->push_back('\f'); continue;
      case 'n': out->push_back('\n'); continue;
      case 'r': out->push_back('\r'); continue;
      case 't': out->push_back('\t'); continue;
      case 'v': out->push_back('\v'); continue;
      case '\\':
      case '\'':
      case '"': out->push_back(c); continue;
      default: break;
    }
    // An octal escape has no letter after the backslash: c is itself the first of its three
    // digits. That is why start stays at i for octal and skips to i + 1 for x, u and U.
    int digits = c == 'x' ? 2 : c == 'u' ? 4 : c == 'U' ? 8 : (c >= '0' && c <= '7') ? 3 : 0;
    if (digits == 0) return false;
    size_t start = (c >= '0' && c <= '7') ? i : i + 1;
    if (start + static_cast<size_t>(digits) > body.size()) return false;
    uint32_t value = 0;
    for (size_t k = start; k < start + static_cast<size_t>(digits); ++k) {
      int d = HexDigitValue(body[k]);
      int base = (c >= '0' && c <= '7') ? 8 : 16;
      if (d < 0 || d >= base) return false;
      value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    // Leaves i on the last digit so the loop's ++i lands on the next character. For example,
    // "\x41z" with i at 'x' gives start 2 and i 3, and the loop then reads 'z'.
    i = start + static_cast<size_t>(digits) - 1;
    if (c == 'x' || (c >= '0' && c <= '7')) {
      if (value > 255) return false;
      out->push_back(static_cast<char>(value));
    } else {
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
      AppendUtf8(value, out);
    }
  }
  return true;
}

// Decodes one UTF-8 character; false unless s is exactly one.
bool SingleRune(std::string_view s, uint32_t* out) {
  Rune r = DecodeRune(s);
  // Rejects an invalid sequence and text with more after the first character. 'ab' therefore fails
  // here, even though Unquote accepts it.
  if (!IsValidRune(r) || r.size != s.size()) return false;
  *out = r.value;
  return true;
}

// Reads a number constant the way template authors write them: 42, -7, 0x1F,
// 0o17, 017, 0b101, 1_000, 1.5, 2e3, 'a'. An integral value is both an int
// and a float; a value written with a point or exponent prints as a float.
bool ParseNumber(const Token& tok, Arg* arg, std::string* error) {
  arg->is_number = true;
  if (tok.type == Tok::kChar) {
    std::string body;
    uint32_t rune;
    // The token text keeps its quotes; substr drops the first and last character. 'a' becomes a
    // with the value 97, and '\n' becomes 10.
    if (!Unquote(tok.text.substr(1, tok.text.size() - 2), &body) || !SingleRune(body, &rune)) {
      *error = "malformed character constant: " + std::string(tok.text);
      return false;
    }
    arg->number_is_int = arg->number_is_float = true;
    arg->int_value = rune;
    arg->float_value = rune;
    arg->constant = Value(static_cast<int64_t>(rune));
    return true;
  }
  std::string text;
  for (char c : tok.text) {
    if (c != '_') text.push_back(c);
  }
  // text has underscores removed but keeps its sign, and it is what strtod reads. body and digits
  // lose the sign so that strtoull sees only the magnitude.
  std::string body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.erase(0, 1);
  }
  int base = 10;
  std::string digits = body;
  // A leading 0 picks the base: "0x1F" is 31 in base 16, "0o17" and "017" are 15 in base 8, and
  // "0b101" is 5. "0.5" and "0e3" contain . or e, so they stay decimal and go to the float path.
  if (body.size() > 1 && body[0] == '0') {
    char p = body[1];
    if (p == 'x' || p == 'X')
      base = 16, digits = body.substr(2);
    else if (p == 'o' || p == 'O')
      base = 8, digits = body.substr(2);
    else if (p == 'b' || p == 'B')
      base = 2, digits = body.substr(2);
    else if (body.find_first_of(".eE") == std::string::npos)
      base = 8, digits = body.substr(1);
  }
  bool looks_float = base == 10 && text.find_first_of(".eE") != std::string::npos;
  if (!looks_float && !digits.empty()) {
    errno = 0;
    char* end = nullptr;
    unsigned long long mag = std::strtoull(digits.c_str(), &end, base);
    // ERANGE with every character consumed means the digits were valid but exceeded unsigned long
    // long. This counts as overflow rather than bad syntax.
    if (*end == '\0' && errno == ERANGE) {
      *error = "integer overflow: " + std::string(tok.text);
      return false;
    }
    // strtoull itself accepts a sign, so a second sign after the prefix is refused here. "0x-5"
    // has digits "-5" and ends as illegal syntax.
    if (*end == '\0' && errno == 0 && digits[0] != '-' && digits[0] != '+') {
      // The negative limit is one larger. "-9223372036854775808" has mag 2^63, and 0 - mag in
      // unsigned arithmetic becomes INT64_MIN once cast.
      bool fits = negative ? mag <= 9223372036854775808ULL : mag <= 9223372036854775807ULL;
      if (!fits) {
        *error = "integer overflow: " + std::string(tok.text);
        return false;
      }
      int64_t v = negative ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
      arg->number_is_int = arg->number_is_float = true;
      arg->int_value = v;
      arg->float_value = static_cast<double>(v);
      arg->constant = Value(v);
      return true;
    }
  }
  if (looks_float) {
    char* end = nullptr;
    double f = std::strtod(text.c_str(), &end);
    if (*end == '\0' && std::isfinite(f)) {
      arg->number_is_float = true;
      arg->float_value = f;
      // A float with no fractional part and within int64 range also counts as an int. "2e3" gives
      // float 2000 and int 2000, but the constant stays a float Value.
      if (f == std::trunc(f) && std::fabs(f) < 9.2e18) {
        arg->number_is_int = true;
        arg->int_value = static_cast<int64_t>(f);
      }
      arg->constant = Value(f);
      return true;
    }
  }
  *error = "illegal number syntax: " + std::string(tok.text);
  return false;
}

// Renders a token for error messages: delimiters and EOF by name, anything else quoted as written.
std::string Describe(const Token& t) {
  switch (t.type) {
    case Tok::kEof: return "EOF";
    case Tok::kRightDelim: return "\"}}\"";
    case Tok::kLeftDelim: return "\"{{\"";
    default: return "\"" + std::string(t.text) + "\"";
  }
}

// What ParseNode met: an ordinary node, {{else}}, or {{end}}. Callers use it to close the list
// they are building.
enum class End { kNone, kElse, kEnd };

class Parser {
 public:
  // Records where each line begins, for PosOf. "ab\ncd" gives {0, 3}.
  Parser(std::string_view name, std::string_view source, std::string_view text, const FunctionMap& functions,
         std::vector<Tree>* out)
      : name_(name), source_(source), text_(text), functions_(functions), out_(out) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') line_starts_.push_back(i + 1);
    }
  }

  Error Run() {
    tokens_ = Lex(text_);
    for (const Token& t : tokens_) {
      if (t.type == Tok::kError) {
        Fail(t.pos, std::string(t.text));
        return error_;
      }
    }
    std::vector<Node> root;
    while (ok() && Peek().type != Tok::kEof) {
      // A define is recognised only here at top level. Next skips the {{, and NextNonSpace
      // consumes the define keyword.
      if (Peek().type == Tok::kLeftDelim && PeekAfterDelim() == Tok::kDefine) {
        Next();
        NextNonSpace();
        ParseDefinition();
        continue;
      }
      Node n;
      End end = ParseNode(&n);
      // At top level no list is open for an else or end to close, so either one is an error.
      if (ok() && end != End::kNone) {
        Fail(tokens_[i_ - 1].pos, std::string("unexpected {{") + (end == End::kElse ? "else" : "end") + "}}");
      }
      if (ok()) root.push_back(std::move(n));
    }
    if (!ok()) return error_;
    // The file's own body comes first, but is added after its definitions.
    out_->insert(out_->begin(), Tree{std::string(name_), std::string(source_), std::move(root)});
    AddTree(0);
    return error_;
  }

 private:
  bool ok() const { return error_.ok(); }

  Pos PosOf(size_t offset) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    size_t line_start = *(it - 1);
    return {static_cast<int>(it - line_starts_.begin()), static_cast<int>(offset - line_start) + 1};
  }

  void Fail(size_t offset, const std::string& message) {
    // Keeps only the first error, so follow-on failures from a broken parse never overwrite the
    // root cause.
    if (!ok()) return;
    error_ = Error("template: " + std::string(source_) + ":" + std::to_string(PosOf(offset).line) + ": " +
                   message);
  }

  const Token& Peek() const { return tokens_[i_]; }
  // Stops on the last token, normally EOF, so reading past the end keeps returning it instead of
  // going out of range.
  const Token& Next() { return tokens_[i_ < tokens_.size() - 1 ? i_++ : i_]; }
  const Token& NextNonSpace() {
    while (Peek().type == Tok::kSpace) Next();
    return Next();
  }
  const Token& PeekNonSpace() {
    while (Peek().type == Tok::kSpace) Next();
    return Peek();
  }
  // Called with the cursor on a left delimiter. Returns the type of the first non-space token
  // after it without moving the cursor.
  Tok PeekAfterDelim() const {
    size_t j = i_ + 1;
    while (j < tokens_.size() && tokens_[j].type == Tok::kSpace) ++j;
    return j < tokens_.size() ? tokens_[j].type : Tok::kEof;
  }
  void Expect(Tok type, std::string_view context) {
    // Always consumes a token, even when it is the wrong one. Later checks of ok() prevent any
    // further work on a failed parse.
    const Token& t = NextNonSpace();
    if (ok() && t.type != type) Fail(t.pos, "unexpected " + Describe(t) + " in " + std::string(context));
  }

  // Within one file a definition may only replace an empty one of its name,
  // and an empty one replaces nothing.
  void AddTree(size_t index) {
    // Reconciles the tree at index with the first other tree of the same name. A new empty tree is
    // dropped. A new non-empty tree fills an empty existing one and its own entry is removed. Two
    // non-empty trees fail. Indexes after index shift down by one when an entry is erased.
    Tree& tree = (*out_)[index];
    for (size_t i = 0; i < out_->size(); ++i) {
      Tree& other = (*out_)[i];
      if (i == index || other.name != tree.name) continue;
      if (IsEmptyTree(tree.root)) {
        out_->erase(out_->begin() + static_cast<long>(index));
      } else if (IsEmptyTree(other.root)) {
        other.root = std::move(tree.root);
        out_->erase(out_->begin() + static_cast<long>(index));
      } else {
        Fail(0, "multiple definition of template \"" + tree.name + "\"");
      }
      return;
    }
  }

  std::string ParseTemplateName(const Token& t, std::string_view context) {
    std::string name;
    // A quoted name is unescaped. A raw name is taken between its first and last characters with
    // no escape processing. Any other token fails and returns an empty name.
    if (t.type == Tok::kString && Unquote(t.text.substr(1, t.text.size() - 2), &name)) return name;
    if (t.type == Tok::kRawString) return std::string(t.text.substr(1, t.text.size() - 2));
    Fail(t.pos, "unexpected " + Describe(t) + " in " + std::string(context));
    return name;
  }

  // After "{{define": "name" }} body {{end}}.
  void ParseDefinition() {
    const Token& t = NextNonSpace();
    std::string name = ParseTemplateName(t, "define clause");
    Expect(Tok::kRightDelim, "define clause");
    if (!ok()) return;
    ParseBody(name, "define clause");
  }

  // The body of a define or block up to its {{end}}, as a tree of its own
  // that sees only $.
  void ParseBody(const std::string& name, std::string_view context) {
    // The tree is pushed before its body is parsed, so it sits ahead of any blocks nested inside
    // it. Its root is filled in afterwards by index, because nested pushes may reallocate out_.
    size_t index = out_->size();
    out_->push_back(Tree{name, std::string(source_), {}});
    // Saves the enclosing scope and resets it. The body then sees only $, and a break inside it is
    // checked against range loops within the body alone.
    std::vector<std::string> vars = std::move(vars_);
    int range_depth = range_depth_;
    vars_ = {"$"};
    range_depth_ = 0;
    std::vector<Node> body;
    End end = ParseList(&body);
    // A block or define body cannot have an else. ParseList returns only after EOF (already
    // failed) or an else or end.
    if (ok() && end != End::kEnd) Fail(tokens_[i_ - 1].pos, "unexpected {{else}} in " + std::string(context));
    (*out_)[index].root = std::move(body);
    vars_ = std::move(vars);
    range_depth_ = range_depth;
    if (ok()) AddTree(index);
  }

  // Nodes up to {{else}} or {{end}}.
  End ParseList(std::vector<Node>* list) {
    while (ok()) {
      // Running out of tokens inside a list means some {{if}}, {{range}}, {{with}}, define or
      // block was never closed.
      if (Peek().type == Tok::kEof) {
        Fail(Peek().pos, "unexpected EOF");
        return End::kNone;
      }
      Node n;
      End end = ParseNode(&n);
      if (end != End::kNone) return end;
      if (ok()) list->push_back(std::move(n));
    }
    return End::kNone;
  }

  End ParseNode(Node* n) {
    // pos is set to the token first, then to the keyword after the delimiter, so an action reports
    // where its content starts.
    const Token& t = Next();
    n->pos = PosOf(t.pos);
    if (t.type == Tok::kText) {
      n->type = NodeType::kText;
      n->text = std::string(t.text);
      return End::kNone;
    }
    if (t.type != Tok::kLeftDelim) {
      Fail(t.pos, "unexpected " + Describe(t) + " in input");
      return End::kNone;
    }
    const Token& k = PeekNonSpace();
    n->pos = PosOf(k.pos);
    switch (k.type) {
      case Tok::kBlock:
        Next();
        ParseBlock(n);
        return End::kNone;
      case Tok::kBreak:
      case Tok::kContinue: {
        Next();
        bool is_break = k.type == Tok::kBreak;
        const char* word = is_break ? "break" : "continue";
        // range_depth_ counts the enclosing range bodies in the current tree. It is zero outside
        // them, including in a range's else branch.
        if (range_depth_ == 0) Fail(k.pos, std::string("{{") + word + "}} outside {{range}}");
        Expect(Tok::kRightDelim, word);
        n->type = is_break ? NodeType::kBreak : NodeType::kContinue;
        return End::kNone;
      }
      case Tok::kElse:
        Next();
        // "else if" and "else with" leave their keyword for the caller.
        if (PeekNonSpace().type != Tok::kIf && PeekNonSpace().type != Tok::kWith)
          Expect(Tok::kRightDelim, "else");
        return End::kElse;
      case Tok::kEnd:
        Next();
        Expect(Tok::kRightDelim, "end");
        return End::kEnd;
      case Tok::kIf:
        Next();
        ParseControl(NodeType::kIf, "if", n);
        return End::kNone;
      case Tok::kRange:
        Next();
        ParseControl(NodeType::kRange, "range", n);
        return End::kNone;
      case Tok::kWith:
        Next();
        ParseControl(NodeType::kWith, "with", n);
        return End::kNone;
      case Tok::kTemplate: {
        Next();
        const Token& name = NextNonSpace();
        n->type = NodeType::kTemplate;
        n->text = ParseTemplateName(name, "template clause");
        // {{template "x"}} has no pipeline. Next then consumes the right delimiter directly, and
        // the node's pipe stays unset.
        if (ok() && PeekNonSpace().type != Tok::kRightDelim)
          n->pipe = ParsePipeline("template clause", Tok::kRightDelim);
        else
          Next();
        return End::kNone;
      }
      case Tok::kDefine:
        Fail(k.pos, "{{define}} is only allowed at the top level of a file");
        return End::kNone;
      default:
        n->type = NodeType::kAction;
        n->pipe = ParsePipeline("command", Tok::kRightDelim);
        return End::kNone;
    }
  }

  // {{block "name" pipeline}} body {{end}}: defines name and calls it here.
  void ParseBlock(Node* n) {
    const Token& t = NextNonSpace();
    std::string name = ParseTemplateName(t, "block clause");
    if (!ok()) return;
    // A block becomes a call of the named template at this point with the given pipeline.
    // ParseBody then defines that name from the block's body.
    n->type = NodeType::kTemplate;
    n->text = name;
    n->pipe = ParsePipeline("block clause", Tok::kRightDelim);
    if (!ok()) return;
    ParseBody(name, "block clause");
  }

  void ParseControl(NodeType type, std::string_view context, Node* n) {
    // Variables declared in the pipeline and inside either branch are dropped by the resize at the
    // end. A later $x is then undefined again.
    size_t scope = vars_.size();
    n->type = type;
    n->pipe = ParsePipeline(context, Tok::kRightDelim);
    if (!ok()) return;
    // The depth is raised only around the main body, so break and continue in a range's else
    // branch are rejected.
    if (type == NodeType::kRange) ++range_depth_;
    End end = ParseList(&n->list);
    if (type == NodeType::kRange) --range_depth_;
    if (end == End::kElse) {
      Tok chained = PeekNonSpace().type;
      if ((type == NodeType::kIf && chained == Tok::kIf) ||
          (type == NodeType::kWith && chained == Tok::kWith)) {
        // {{else if x}} is {{else}}{{if x}}...{{end}} sharing the outer {{end}}.
        const Token& k = Next();
        Node inner;
        inner.pos = PosOf(k.pos);
        ParseControl(type, context, &inner);
        n->else_list.push_back(std::move(inner));
      } else if (ParseList(&n->else_list) == End::kElse && ok()) {
        Fail(tokens_[i_ - 1].pos, "expected end; found {{else}}");
      }
    }
    vars_.resize(scope);
  }

  std::shared_ptr<const Pipe> ParsePipeline(std::string_view context, Tok end) {
    auto pipe = std::make_shared<Pipe>();
    // The position and source text start at the first non-space token, so leading blanks are
    // excluded from pipe->source.
    const Token& first = PeekNonSpace();
    pipe->pos = PosOf(first.pos);
    size_t start = first.pos;
    for (;;) {  // declarations: $x :=, $x =, $i, $e := (range)
      if (PeekNonSpace().type != Tok::kVariable) break;
      size_t mark = i_;
      const Token& v = Next();
      Tok after = PeekNonSpace().type;
      // A variable followed by := or = is the whole declaration, and = marks an assignment. The
      // variable enters scope before the commands of this pipeline are parsed.
      if (after == Tok::kDeclare || after == Tok::kAssign) {
        pipe->is_assign = after == Tok::kAssign;
        Next();
        pipe->decls.emplace_back(v.text);
        vars_.emplace_back(v.text);
        break;
      }
      if (after == Tok::kComma) {
        Next();
        pipe->decls.emplace_back(v.text);
        vars_.emplace_back(v.text);
        // Only range takes two variables. "$i, $e := ." pushes $i, continues, then ends on $e :=.
        // In any other context a comma fails. In range a third variable fails because decls
        // already has two.
        if (context == "range" && pipe->decls.size() < 2) {
          if (PeekNonSpace().type == Tok::kVariable) continue;
          Fail(Peek().pos, "range can only initialize variables");
        } else {
          Fail(v.pos, "too many declarations in " + std::string(context));
        }
        return pipe;
      }
      // A variable not followed by a declaration is an ordinary operand. Rewinding to mark
      // restores the cursor so the command parser reads it again.
      i_ = mark;
      break;
    }
    bool after_pipe = false;
    for (;;) {
      const Token& t = PeekNonSpace();
      if (t.type == end) {
        // after_pipe holds whether the last command ended at "|", so "{{. |}}" fails here instead
        // of yielding an empty stage.
        if (after_pipe) {
          Fail(t.pos, "missing command after \"|\" in " + std::string(context));
          return pipe;
        }
        pipe->source = std::string(Trim(text_.substr(start, t.pos - start)));
        Next();
        CheckPipeline(*pipe, context, t.pos);
        return pipe;
      }
      switch (t.type) {
        case Tok::kBool:
        case Tok::kChar:
        case Tok::kDot:
        case Tok::kField:
        case Tok::kIdentifier:
        case Tok::kNumber:
        case Tok::kNil:
        case Tok::kRawString:
        case Tok::kString:
        case Tok::kVariable:
        // A left parenthesis starts a nested pipeline. Any other token cannot begin a command and
        // fails.
        case Tok::kLeftParen: pipe->cmds.push_back(ParseCommand(&after_pipe)); break;
        default: Fail(t.pos, "unexpected " + Describe(t) + " in " + std::string(context));
      }
      if (!ok()) return pipe;
    }
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
      s.remove_suffix(1);
    return s;
  }

  void CheckPipeline(const Pipe& pipe, std::string_view context, size_t at) {
    if (pipe.cmds.empty()) {
      Fail(at, "missing value for " + std::string(context));
      return;
    }
    // Every stage after the first receives the previous result as its last argument. A stage
    // starting with a constant, dot or nil has no way to take it. "{{. | 3}}" fails at stage 2.
    for (size_t i = 1; i < pipe.cmds.size(); ++i) {
      ArgType t = pipe.cmds[i].args[0].type;
      if (t == ArgType::kConstant || t == ArgType::kDot || t == ArgType::kNil) {
        Fail(at, "non executable command in pipeline stage " + std::to_string(i + 1));
        return;
      }
    }
    if (pipe.cmds[0].args[0].type == ArgType::kNil && pipe.cmds[0].args.size() == 1)
      Fail(at, "nil is not a command");
  }

  // Sets *piped when the command ended at a "|".
  Command ParseCommand(bool* piped) {
    *piped = false;
    Command cmd;
    cmd.pos = PosOf(PeekNonSpace().pos);
    while (ok()) {
      PeekNonSpace();
      Arg arg;
      if (ParseOperand(&arg)) cmd.args.push_back(std::move(arg));
      if (!ok()) break;
      // After an operand the next token decides: a space separates arguments. A closing delimiter
      // or parenthesis is put back for ParsePipeline to see. A "|" ends this command and marks
      // piping.
      const Token& t = Next();
      if (t.type == Tok::kSpace) continue;
      if (t.type == Tok::kRightDelim || t.type == Tok::kRightParen) {
        // Undoing Next puts the closing token back, so the caller's loop finds its end and records
        // the source span up to it.
        --i_;
      } else if (t.type == Tok::kPipe) {
        *piped = true;
      } else {
        Fail(t.pos, "unexpected " + Describe(t) + " in operand");
      }
      break;
    }
    if (ok() && cmd.args.empty()) Fail(Peek().pos, "empty command");
    return cmd;
  }

  bool ParseOperand(Arg* arg) {
    size_t start = Peek().pos;
    if (!ParseTerm(arg)) return false;
    // Only fields, variables and parenthesized pipelines can take field chains. ".a.b", "$x.y" and
    // "(f).z" work, while "3.x" and "f.x" fail.
    if (Peek().type == Tok::kField) {
      if (arg->type != ArgType::kField && arg->type != ArgType::kVariable && arg->type != ArgType::kPipe) {
        Fail(Peek().pos, "unexpected . after term \"" + arg->source + "\"");
        return false;
      }
      while (Peek().type == Tok::kField) arg->fields.emplace_back(Next().text.substr(1));
    }
    // One cache slot per field, kept parallel to fields.
    arg->field_caches.resize(arg->fields.size());
    // The operand's source runs from its first token to the start of the next token. Field chains
    // are therefore included, and trailing operands are not.
    size_t end = i_ < tokens_.size() ? tokens_[i_].pos : text_.size();
    arg->source = std::string(text_.substr(start, end - start));
    return true;
  }

  bool ParseTerm(Arg* arg) {
    const Token& t = NextNonSpace();
    arg->pos = PosOf(t.pos);
    arg->source = std::string(t.text);
    switch (t.type) {
      case Tok::kIdentifier: {
        // Functions are resolved at parse time, and the Arg keeps the address of the map entry.
        // The tree therefore relies on that entry staying where it is in functions_.
        auto it = functions_.find(t.text);
        if (it == functions_.end()) {
          Fail(t.pos, "function \"" + std::string(t.text) + "\" not defined");
          return false;
        }
        arg->type = ArgType::kFunction;
        arg->name = std::string(t.text);
        arg->function = &it->second;
        return true;
      }
      case Tok::kDot: arg->type = ArgType::kDot; return true;
      case Tok::kNil: arg->type = ArgType::kNil; return true;
      case Tok::kVariable:
        // Only variables declared in the enclosing pipelines and control scopes, plus $, are
        // known.
        if (std::find(vars_.begin(), vars_.end(), t.text) == vars_.end()) {
          Fail(t.pos, "undefined variable \"" + std::string(t.text) + "\"");
          return false;
        }
        arg->type = ArgType::kVariable;
        arg->name = std::string(t.text);
        return true;
      case Tok::kField:
        arg->type = ArgType::kField;
        arg->fields.emplace_back(t.text.substr(1));
        return true;
      case Tok::kBool:
        arg->type = ArgType::kConstant;
        arg->constant = Value(t.text == "true");
        return true;
      case Tok::kChar:
      case Tok::kNumber: {
        arg->type = ArgType::kConstant;
        std::string error;
        if (!ParseNumber(t, arg, &error)) {
          Fail(t.pos, error);
          return false;
        }
        return true;
      }
      case Tok::kString:
      case Tok::kRawString: {
        arg->type = ArgType::kConstant;
        std::string s;
        if (t.type == Tok::kRawString) {
          s = std::string(t.text.substr(1, t.text.size() - 2));
        } else if (!Unquote(t.text.substr(1, t.text.size() - 2), &s)) {
          Fail(t.pos, "invalid quoted string: " + std::string(t.text));
          return false;
        }
        arg->constant = Value(std::move(s));
        return true;
      }
      case Tok::kLeftParen:
        arg->type = ArgType::kPipe;
        arg->pipe = ParsePipeline("parenthesized pipeline", Tok::kRightParen);
        return ok();
      // A token that cannot start a term is put back and false returned with no error.
      // ParseCommand then reads it as a separator, end or pipe.
      default: --i_; return false;
    }
  }

  std::string_view name_;
  std::string_view source_;
  std::string_view text_;
  const FunctionMap& functions_;
  std::vector<Tree>* out_;
  // Starts with 0 so that PosOf always finds a line start at or below any offset.
  std::vector<size_t> line_starts_{0};
  std::vector<Token> tokens_;
  size_t i_ = 0;
  // $ is always in scope, and each tree body restarts from this.
  std::vector<std::string> vars_{"$"};
  int range_depth_ = 0;
  Error error_;
};

}  // namespace

Error ParseTemplate(std::string_view name, std::string_view source, std::string_view text,
                    const FunctionMap& functions, std::vector<Tree>* out) {
  std::vector<Tree> trees;
  // Parsing goes into a local vector, so out gains nothing when the parse fails.
  Error err = Parser(name, source, text, functions, &trees).Run();
  if (!err.ok()) return err;
  for (Tree& t : trees) out->push_back(std::move(t));
  return Error();
}

// True only for nodes that are all text made of ASCII whitespace. A tree with no nodes counts as
// empty.
bool IsEmptyTree(const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    if (n.type != NodeType::kText) return false;
    for (char c : n.text) {
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
  }
  return true;
}

}  // namespace kez::templates

/*
 * Turns template text into a flat list of tokens in one forward pass. Run alternates between
 * LexText, which emits the text up to the next "{{" and handles left trims and comments, and
 * LexInsideAction, which emits the tokens of one action up to its "}}". Every token is a view into
 * the input text. The first failure appends a kError token and stops lexing, so a failed run has
 * no kEof.
 */
#include "templates/lex.h"

namespace kez::templates {

namespace {

constexpr std::string_view kLeft = "{{";
constexpr std::string_view kRight = "}}";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Any byte of 0x80 or above counts as a word character, so multi-byte UTF-8 letters can appear in
// identifiers and field names.
bool IsAlnum(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  std::vector<Token> Run() {
    while (pos_ < s_.size() && !failed_) LexText();
    if (!failed_) Emit(Tok::kEof, pos_, pos_);
    return std::move(tokens_);
  }

 private:
  void Emit(Tok type, size_t start, size_t end) {
    tokens_.push_back({type, s_.substr(start, end - start), start});
  }
  // Every caller passes a string literal, so the message views in kError tokens stay valid after
  // the Lexer is gone.
  void Fail(size_t at, std::string_view message) {
    tokens_.push_back({Tok::kError, message, at});
    failed_ = true;
  }
  bool At(size_t i, std::string_view what) const { return s_.substr(i, what.size()) == what; }
  // " -}}" ends an action and trims the white space after it.
  bool AtTrimmedRight(size_t i) const {
    // The white space before the dash belongs to the marker; "-}}" without it is not a trim.
    return i + 1 < s_.size() && IsSpace(s_[i]) && s_[i + 1] == '-' && At(i + 2, kRight);
  }

  void LexText() {
    size_t left = s_.find(kLeft, pos_);
    if (left == std::string_view::npos) {
      Emit(Tok::kText, pos_, s_.size());
      pos_ = s_.size();
      return;
    }
    size_t after = left + kLeft.size();
    // A left trim needs "{{-" followed by white space, so "{{-3}}" lexes as the number -3 rather
    // than a trim.
    bool trim = after + 1 < s_.size() && s_[after] == '-' && IsSpace(s_[after + 1]);
    size_t text_end = left;
    if (trim) {
      while (text_end > pos_ && IsSpace(s_[text_end - 1])) --text_end;
      after += 2;
    }
    if (text_end > pos_) Emit(Tok::kText, pos_, text_end);
    if (At(after, "/*")) {
      LexComment(left, after);
      return;
    }
    Emit(Tok::kLeftDelim, left, left + kLeft.size());
    pos_ = after;
    LexInsideAction();
  }

  void LexComment(size_t left, size_t start) {
    size_t end = s_.find("*/", start + 2);
    if (end == std::string_view::npos) return Fail(left, "unclosed comment");
    end += 2;
    if (At(end, kRight)) {
      pos_ = end + kRight.size();
    } else if (AtTrimmedRight(end)) {
      // Skips " -" and "}}" and then the white space that follows, as a trimmed right delimiter
      // does.
      pos_ = end + 2 + kRight.size();
      SkipSpace();
    } else {
      return Fail(left, "comment ends before closing delimiter");
    }
  }

  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }

  void LexInsideAction() {
    int paren_depth = 0;
    while (!failed_) {
      // The end of the action is tested before the end of the input, so "}}" right at the end of
      // the text still closes it.
      if (At(pos_, kRight) || AtTrimmedRight(pos_)) {
        if (paren_depth > 0) return Fail(pos_, "unclosed left paren");
        bool trim = !At(pos_, kRight);
        size_t start = trim ? pos_ + 2 : pos_;
        // Only "}}" becomes the token text; the " -" of a trim marker is skipped.
        Emit(Tok::kRightDelim, start, start + kRight.size());
        pos_ = start + kRight.size();
        if (trim) SkipSpace();
        return;
      }
      if (pos_ >= s_.size()) return Fail(pos_, "unclosed action");
      size_t start = pos_;
      char c = s_[pos_];
      if (IsSpace(c)) {
        while (pos_ < s_.size() && IsSpace(s_[pos_]) && !AtTrimmedRight(pos_)) ++pos_;
        if (pos_ > start) Emit(Tok::kSpace, start, pos_);
        continue;
      }
      switch (c) {
        case '=':
          ++pos_;
          Emit(Tok::kAssign, start, pos_);
          continue;
        case ':':
          if (!At(pos_, ":=")) return Fail(pos_, "expected :=");
          pos_ += 2;
          Emit(Tok::kDeclare, start, pos_);
          continue;
        case '|':
          ++pos_;
          Emit(Tok::kPipe, start, pos_);
          continue;
        case ',':
          ++pos_;
          Emit(Tok::kComma, start, pos_);
          continue;
        case '(':
          ++pos_;
          ++paren_depth;
          Emit(Tok::kLeftParen, start, pos_);
          continue;
        case ')':
          if (--paren_depth < 0) return Fail(pos_, "unexpected right paren");
          ++pos_;
          Emit(Tok::kRightParen, start, pos_);
          continue;
        case '"': LexQuoted('"', Tok::kString, "unterminated quoted string"); continue;
        case '`': LexRawQuote(); continue;
        case '\'': LexQuoted('\'', Tok::kChar, "unterminated character constant"); continue;
        case '$':
          // Takes "$" and the word characters after it; a lone "$" is a variable too.
          ++pos_;
          while (pos_ < s_.size() && IsAlnum(s_[pos_])) ++pos_;
          Emit(Tok::kVariable, start, pos_);
          continue;
        case '.':
          // A dot followed by a digit starts a number such as ".5", not a field.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] >= '0' && s_[pos_ + 1] <= '9') {
            LexNumber();
            continue;
          }
          ++pos_;
          if (pos_ < s_.size() && IsAlnum(s_[pos_])) {
            while (pos_ < s_.size() && IsAlnum(s_[pos_])) ++pos_;
            Emit(Tok::kField, start, pos_);
          } else {
            Emit(Tok::kDot, start, pos_);
          }
          continue;
        default: break;
      }
      // A leading sign always starts a number, so "-x" fails as bad number syntax.
      if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
        LexNumber();
      } else if (IsAlnum(c)) {
        LexWord();
      } else {
        return Fail(pos_, "unrecognized character in action");
      }
    }
  }

  // A "..." string or '.' character constant, with backslash escapes.
  void LexQuoted(char quote, Tok type, std::string_view unterminated) {
    size_t start = pos_++;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      // A backslash skips the next byte, so \" does not end the string; a newline, escaped or not,
      // leaves the loop and the string fails as unterminated.
      if (c == '\\' && pos_ < s_.size() && s_[pos_] != '\n') {
        ++pos_;
      } else if (c == '\n') {
        break;
      } else if (c == quote) {
        Emit(type, start, pos_);
        return;
      }
    }
    Fail(start, unterminated);
  }

  void LexRawQuote() {
    size_t start = pos_;
    // Raw strings have no escapes and may span lines; they end at the next backquote.
    size_t end = s_.find('`', start + 1);
    if (end == std::string_view::npos) return Fail(start, "unterminated raw quoted string");
    pos_ = end + 1;
    Emit(Tok::kRawString, start, pos_);
  }

  void AcceptRun(std::string_view valid) {
    while (pos_ < s_.size() && valid.find(s_[pos_]) != std::string_view::npos) ++pos_;
  }
  bool Accept(std::string_view valid) {
    if (pos_ < s_.size() && valid.find(s_[pos_]) != std::string_view::npos) {
      ++pos_;
      return true;
    }
    return false;
  }

  void LexNumber() {
    size_t start = pos_;
    Accept("+-");
    std::string_view digits = "0123456789_";
    // A leading 0 followed by x, o or b selects the digit set for hex, octal or binary;
    // underscores are accepted anywhere among the digits.
    if (Accept("0")) {
      if (Accept("xX"))
        digits = "0123456789abcdefABCDEF_";
      else if (Accept("oO"))
        digits = "01234567_";
      else if (Accept("bB"))
        digits = "01_";
    }
    AcceptRun(digits);
    if (Accept(".")) AcceptRun(digits);
    // Only the decimal set has 11 characters, so only decimal numbers take an exponent; in hex, e
    // and E are already digits.
    if (digits.size() == 11 && Accept("eE")) {
      Accept("+-");
      AcceptRun("0123456789_");
    }
    // A word character right after a number, as in "12ab", fails the whole token.
    if (pos_ < s_.size() && IsAlnum(s_[pos_])) {
      ++pos_;
      return Fail(start, "bad number syntax");
    }
    Emit(Tok::kNumber, start, pos_);
  }

  void LexWord() {
    size_t start = pos_;
    while (pos_ < s_.size() && IsAlnum(s_[pos_])) ++pos_;
    std::string_view word = s_.substr(start, pos_ - start);
    static constexpr std::pair<std::string_view, Tok> kWords[] = {
        {"block", Tok::kBlock},   {"break", Tok::kBreak}, {"continue", Tok::kContinue},
        {"define", Tok::kDefine}, {"else", Tok::kElse},   {"end", Tok::kEnd},
        {"if", Tok::kIf},         {"range", Tok::kRange}, {"template", Tok::kTemplate},
        {"with", Tok::kWith},     {"true", Tok::kBool},   {"false", Tok::kBool},
        {"nil", Tok::kNil}};
    // Any word not in the table is an identifier; true and false both become kBool.
    Tok type = Tok::kIdentifier;
    for (auto [w, t] : kWords) {
      if (word == w) type = t;
    }
    Emit(type, start, pos_);
  }

  std::string_view s_;
  size_t pos_ = 0;
  bool failed_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Lex(std::string_view text) { return Lexer(text).Run(); }

}  // namespace kez::templates

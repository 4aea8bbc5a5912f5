// Splits template text into tokens: text between actions, and inside
// {{ }} the delimiters, words, operands and punctuation. Trim markers
// ("{{- " and " -}}") are applied here and comments dropped, so the parser
// sees neither. Tokens point into the text, which must outlive them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kez::templates {

enum class Tok : uint8_t {
  kText,
  kLeftDelim,
  kRightDelim,
  kIdentifier,
  kField,
  kVariable,
  kDot,
  kPipe,
  kLeftParen,
  kRightParen,
  kString,
  kRawString,
  kChar,
  kNumber,
  kBool,
  kNil,
  kDeclare,
  kAssign,
  kComma,
  kSpace,
  kEof,
  kError,
  // keywords
  kBlock,
  kBreak,
  kContinue,
  kDefine,
  kElse,
  kEnd,
  kIf,
  kRange,
  kTemplate,
  kWith,
};

struct Token {
  Tok type = Tok::kEof;
  std::string_view text;  // kError: the message
  size_t pos = 0;         // byte offset in the template text
};

// Tokens up to and including kEof, or up to a kError token that ends them.
std::vector<Token> Lex(std::string_view text);

}  // namespace kez::templates

// Functions that templates call by name: the built-in ones (and, or, not, eq,
// ne, lt, le, gt, ge, len, index, slice, print, printf, println, html, js,
// urlquery) and those a caller registers. A function declares the kinds of
// its parameters so that literal numbers convert as written (3 may be an int
// or a float) and a value of the wrong kind is refused before the call.
// Functions must be safe to call from several executions at once; they
// report failure through the error of their Result, never by throwing.
// A function may declare that its result is already escaped for one kind of
// place (see Function::escapes).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "templates/node.h"
#include "templates/value.h"

namespace kez::templates {

enum class ArgKind : uint8_t { kAny, kString, kInt, kFloat, kBool };

struct Function {
  std::vector<ArgKind> params;
  bool variadic = false;  // the last parameter may appear any number of times
  std::function<Result<Value>(std::span<const Value> args)> call;
  // and/or evaluate their arguments only as far as needed, so the executor
  // runs them itself.
  enum class Lazy : uint8_t { kNo, kAnd, kOr } lazy = Lazy::kNo;
  // Set when the function escapes its text for one context itself, so that
  // the escaper can leave that step to it: a pipeline that ends in such
  // functions, in the order of the escapers that the action's place needs
  // (say `| escapeJSString | escapeHTML` in an onclick string), skips those
  // escapers and the rest still apply after them. The function must make
  // any input safe for that context.
  std::optional<Escaper> escapes = std::nullopt;
};

using FunctionMap = std::map<std::string, Function, std::less<>>;

// The built-in functions, made once and shared.
const FunctionMap& BuiltinFunctions();

// The name of an ArgKind for messages: "string", "int", ...
std::string_view ArgKindName(ArgKind kind);

}  // namespace kez::templates

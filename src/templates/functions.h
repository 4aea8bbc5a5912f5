// Functions that templates call by name: the built-in ones (and, or, not, eq,
// ne, lt, le, gt, ge, len, index, slice, print, printf, println, html, js,
// urlquery) and those a caller registers. A function declares the kinds of
// its parameters so that literal numbers convert as written (3 may be an int
// or a float) and a value of the wrong kind is refused before the call.
// Functions must be safe to call from several executions at once; they
// report failure through the error of their Result, never by throwing.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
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
};

using FunctionMap = std::map<std::string, Function, std::less<>>;

// The built-in functions, made once and shared.
const FunctionMap& BuiltinFunctions();

// The name of an ArgKind for messages: "string", "int", ...
std::string_view ArgKindName(ArgKind kind);

}  // namespace kez::templates

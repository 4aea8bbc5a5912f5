// Shared helpers for the template tests: a small object type, page data with
// one value of every kind, and a one-call render of a template text.
#pragma once

#include <string>
#include <string_view>

#include "templates/template_set.h"
#include "templates/value.h"

namespace kez::templates::testing {

// An object with fields Name (text), Age (int) and Tags (list of texts).
struct Person {
  std::string name;
  int64_t age = 0;
  std::vector<Value> tags;
};
Value PersonValue(const Person& p);  // borrows p

// Keys: Str "hello", Int 42, Neg -7, Float 2.5, True, False, Nil (nil),
// Empty "", List [a b c], EmptyList, Map {x:1 y:2}, Person {Ann 30 [x y]},
// People [Ann, Bob], Html "<b>bold</b>", When 2024-03-07 14:05:09 UTC.
const Map& SampleData();

struct Rendered {
  std::string out;
  std::string error;  // empty on success
};

// Parses text as template "t" (with extra definitions), finishes the set and
// executes "t" with data. A load error comes back as error with no output.
Rendered Render(std::string_view text, const Value& data,
                TemplateSet::Escaping escaping = TemplateSet::Escaping::kNone,
                const FunctionMap& functions = {});

struct RenderCase {
  const char* name;
  const char* text;
  const char* want;             // the output (before the error, if one); nullptr: not checked
  const char* error = nullptr;  // a part of the expected error; nullptr: none
};

// Renders each case with data and checks its output and error.
void ExpectRenders(const std::vector<RenderCase>& cases, const Value& data,
                   TemplateSet::Escaping escaping = TemplateSet::Escaping::kNone,
                   const FunctionMap& functions = {});

}  // namespace kez::templates::testing

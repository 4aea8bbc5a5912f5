/*
 * Holds the built-in template functions and the comparison, indexing and slicing rules behind
 * them. MakeBuiltins wraps each helper in a Function that declares its parameter kinds and whether
 * it is variadic, and BuiltinFunctions builds that map once and hands out the same instance. Equal
 * and Order define what eq, ne, lt, le, gt and ge mean. Index and Slice share IndexArg for bounds
 * checks. The text escapers first turn their arguments into one text with ArgText. Every failure
 * is returned as the Error of a Result rather than thrown.
 */
#include "templates/functions.h"

#include "templates/escapers.h"
#include "templates/format.h"

namespace kez::templates {

namespace {

using Args = std::span<const Value>;
using Kind = Value::Kind;

Result<Value> Fail(std::string message) { return {Value(), Error(std::move(message))}; }
Result<Value> Ok(Value v) { return {std::move(v), Error()}; }

// Kinds that compare by value; -1 for the others.
enum class Basic { kNone, kBool, kInt, kFloat, kString };

Basic BasicOf(const Value& v) {
  switch (v.kind()) {
    case Kind::kBool: return Basic::kBool;
    case Kind::kInt: return Basic::kInt;
    case Kind::kFloat: return Basic::kFloat;
    case Kind::kString: return Basic::kString;
    default: return Basic::kNone;
  }
}

// Declared ahead so that EqualObjects can recurse into field values that are themselves objects.
Result<bool> Equal(const Value& a, const Value& b);

Result<bool> EqualObjects(const Value& a, const Value& b) {
  // Objects compare only when both share the same ObjectType pointer; after that, the fields are
  // compared one by one in the type's field order.
  if (a.object_type() != b.object_type()) return {false, Error("incompatible types for comparison")};
  const ObjectType* type = a.object_type();
  for (size_t i = 0, n = type->FieldCount(); i < n; ++i) {
    auto [same, err] = Equal(type->Field(a.object(), i), type->Field(b.object(), i));
    // Stops at the first unequal field or the first error, and passes that error on with a false
    // result.
    if (!err.ok() || !same) return {false, err};
  }
  return {true, Error()};
}

Result<bool> Equal(const Value& a, const Value& b) {
  // Nil equals only nil: nil against any other value is plain false, not an error.
  if (a.IsNil() || b.IsNil()) return {a.IsNil() && b.IsNil(), Error()};
  // Kinds must match exactly, so an int against a float is an error even when both hold 1, for
  // example 1 and 1.0.
  if (a.kind() != b.kind()) return {false, Error("incompatible types for comparison")};
  switch (a.kind()) {
    case Kind::kBool: return {a.AsBool() == b.AsBool(), Error()};
    case Kind::kInt: return {a.AsInt() == b.AsInt(), Error()};
    case Kind::kFloat: return {a.AsFloat() == b.AsFloat(), Error()};
    case Kind::kString: return {a.AsString() == b.AsString(), Error()};
    case Kind::kTime: return {a.AsTime() == b.AsTime(), Error()};
    case Kind::kObject: return EqualObjects(a, b);
    default: return {false, Error("non-comparable type " + std::string(a.TypeName()))};
  }
}

// True when args[0] equals any later argument. An error from any pair ends the scan, even if a
// later argument would have matched.
Result<Value> Eq(Args args) {
  if (args.size() < 2) return Fail("missing argument for comparison");
  for (size_t i = 1; i < args.size(); ++i) {
    auto [same, err] = Equal(args[0], args[i]);
    if (!err.ok()) return {Value(), err};
    if (same) return Ok(true);
  }
  return Ok(false);
}

// -1, 0 or 1 as a is less than, equal to or greater than b.
Result<int> Order(const Value& a, const Value& b) {
  Basic ka = BasicOf(a), kb = BasicOf(b);
  // Bools and kinds outside Basic are refused before the kind-mismatch check, so `lt true 1`
  // reports an invalid type rather than incompatible types.
  if (ka == Basic::kNone || kb == Basic::kNone || ka == Basic::kBool || kb == Basic::kBool) {
    return {0, Error("invalid type for comparison")};
  }
  if (ka != kb) return {0, Error("incompatible types for comparison")};
  switch (ka) {
    // Subtracting the two comparisons yields -1, 0 or 1 without overflow. For example, 3 against 5
    // gives 0 - 1 = -1.
    case Basic::kInt: return {(a.AsInt() > b.AsInt()) - (a.AsInt() < b.AsInt()), Error()};
    case Basic::kFloat: return {(a.AsFloat() > b.AsFloat()) - (a.AsFloat() < b.AsFloat()), Error()};
    default: {
      // Strings order by std::string_view::compare, which compares byte by byte.
      int c = a.AsString().compare(b.AsString());
      return {(c > 0) - (c < 0), Error()};
    }
  }
}

// Builds a two-parameter, non-variadic comparison whose test turns Order's -1/0/1 into the boolean
// result. The lambda reads args[0] and args[1] directly and relies on the declared two parameters.
template <class Test>
Function Ordering(Test test) {
  return {{ArgKind::kAny, ArgKind::kAny}, false, [test](Args args) -> Result<Value> {
            auto [order, err] = Order(args[0], args[1]);
            if (!err.ok()) return {Value(), err};
            return Ok(test(order));
          }};
}

Result<Value> Len(Args args) {
  const Value& v = args[0];
  switch (v.kind()) {
    case Kind::kString: return Ok(static_cast<int64_t>(v.AsString().size()));
    case Kind::kList: return Ok(static_cast<int64_t>(v.ListSize()));
    // A map's length is the number of its entries.
    case Kind::kMap: return Ok(static_cast<int64_t>(v.AsMap().entries().size()));
    case Kind::kNil: return Fail("len of nil pointer");
    default: return Fail("len of type " + std::string(v.TypeName()));
  }
}

// Accepts only an int in [0, cap). The cast to uint64_t is applied after the negative check, so
// the comparison with size_t never mixes signs.
Result<int64_t> IndexArg(const Value& index, size_t cap) {
  if (index.kind() != Kind::kInt) {
    return {0, Error("cannot index slice/array with type " + std::string(index.TypeName()))};
  }
  int64_t i = index.AsInt();
  if (i < 0 || static_cast<uint64_t>(i) >= cap) {
    return {0, Error("index out of range: " + std::to_string(i))};
  }
  return {i, Error()};
}

Result<Value> Index(Args args) {
  Value item = args[0];
  if (item.IsNil()) return Fail("index of untyped nil");
  // Each further index goes one level deeper into the previous result, so `index .M "a" 2` is
  // element 2 of the entry "a".
  for (const Value& index : args.subspan(1)) {
    switch (item.kind()) {
      case Kind::kList:
      case Kind::kString: {
        bool is_list = item.kind() == Kind::kList;
        auto [i, err] = IndexArg(index, is_list ? item.ListSize() : item.AsString().size());
        if (!err.ok()) return {Value(), err};
        item = is_list ? item.ListAt(static_cast<size_t>(i))
                       : Value(static_cast<int64_t>(static_cast<unsigned char>(item.AsString()[i])));
        break;
      }
      case Kind::kMap: {
        if (index.kind() != Kind::kString) {
          return Fail("value has type " + std::string(index.TypeName()) + "; should be string");
        }
        const Value* found = item.AsMap().Find(index.AsString());
        // A missing key gives nil rather than an error. A further index on that nil then fails
        // with "index of nil pointer".
        item = found ? *found : Value();
        break;
      }
      case Kind::kNil: return Fail("index of nil pointer");
      default: return Fail("can't index item of type " + std::string(item.TypeName()));
    }
  }
  return Ok(item);
}

Result<Value> Slice(Args args) {
  const Value& item = args[0];
  if (item.IsNil()) return Fail("slice of untyped nil");
  Args indexes = args.subspan(1);
  if (indexes.size() > 3) return Fail("too many slice indexes: " + std::to_string(indexes.size()));
  size_t cap;
  if (item.kind() == Kind::kString) {
    if (indexes.size() == 3) return Fail("cannot 3-index slice a string");
    cap = item.AsString().size();
  } else if (item.kind() == Kind::kList) {
    cap = item.ListSize();
  } else {
    return Fail("can't slice item of type " + std::string(item.TypeName()));
  }
  // Indexes left out default to 0, len and len. For example, `slice "hello" 1` becomes {1, 5, 5}
  // and yields "ello".
  int64_t idx[3] = {0, static_cast<int64_t>(cap), static_cast<int64_t>(cap)};
  for (size_t i = 0; i < indexes.size(); ++i) {
    // cap + 1 lets an index equal the length, so an empty tail such as `slice "abc" 3` is allowed.
    auto [x, err] = IndexArg(indexes[i], cap + 1);
    if (!err.ok()) return {Value(), err};
    idx[i] = x;
  }
  if (idx[0] > idx[1])
    return Fail("invalid slice index: " + std::to_string(idx[0]) + " > " + std::to_string(idx[1]));
  // A third index is only checked against the second; the copied list still spans idx[0] to
  // idx[1].
  if (indexes.size() == 3 && idx[1] > idx[2]) {
    return Fail("invalid slice index: " + std::to_string(idx[1]) + " > " + std::to_string(idx[2]));
  }
  if (item.kind() == Kind::kString) {
    return Ok(std::string(
        item.AsString().substr(static_cast<size_t>(idx[0]), static_cast<size_t>(idx[1] - idx[0]))));
  }
  std::vector<Value> part;
  for (int64_t i = idx[0]; i < idx[1]; ++i) part.push_back(item.ListAt(static_cast<size_t>(i)));
  return Ok(Value(std::move(part)));
}

// The text that html, js and urlquery escape: a lone text as it is, anything
// else as print would write it.
std::string ArgText(Args args) {
  // A single string passes through unchanged; any other argument list, such as `html 3` or `html
  // "a" 1`, is first rendered as print would render it.
  if (args.size() == 1 && args[0].kind() == Kind::kString) return std::string(args[0].AsString());
  std::string text;
  Sprint(args, &text);
  return text;
}

// The escape routine is a template argument, so each escaper gets its own variadic function of any
// kind.
template <void (*Escape)(std::string_view, std::string*)>
Function TextEscaper() {
  return {{ArgKind::kAny}, true, [](Args args) -> Result<Value> {
            std::string out;
            Escape(ArgText(args), &out);
            return Ok(Value(std::move(out)));
          }};
}

FunctionMap MakeBuiltins() {
  FunctionMap m;
  // and/or carry no call; the lazy tag tells the executor to evaluate them itself.
  Function lazy{{ArgKind::kAny, ArgKind::kAny}, true, nullptr};
  m["and"] = lazy;
  m["and"].lazy = Function::Lazy::kAnd;
  m["or"] = lazy;
  m["or"].lazy = Function::Lazy::kOr;
  m["not"] = {{ArgKind::kAny}, false, [](Args args) { return Ok(!args[0].Truth()); }};
  // eq is variadic with one declared parameter, so it may receive a single argument; Eq itself
  // refuses fewer than two.
  m["eq"] = {{ArgKind::kAny}, true, Eq};
  m["ne"] = {{ArgKind::kAny, ArgKind::kAny}, false, [](Args args) -> Result<Value> {
               auto [same, err] = Equal(args[0], args[1]);
               if (!err.ok()) return {Value(), err};
               return Ok(!same);
             }};
  m["lt"] = Ordering([](int o) { return o < 0; });
  m["le"] = Ordering([](int o) { return o <= 0; });
  m["gt"] = Ordering([](int o) { return o > 0; });
  m["ge"] = Ordering([](int o) { return o >= 0; });
  m["len"] = {{ArgKind::kAny}, false, Len};
  m["index"] = {{ArgKind::kAny, ArgKind::kAny}, true, Index};
  m["slice"] = {{ArgKind::kAny, ArgKind::kAny}, true, Slice};
  m["print"] = {{ArgKind::kAny}, true, [](Args args) {
                  std::string out;
                  Sprint(args, &out);
                  return Ok(Value(std::move(out)));
                }};
  m["println"] = {{ArgKind::kAny}, true, [](Args args) {
                    std::string out;
                    Sprintln(args, &out);
                    return Ok(Value(std::move(out)));
                  }};
  // The first parameter is declared a string, so args[0].AsString() runs only after that kind has
  // been checked.
  m["printf"] = {{ArgKind::kString, ArgKind::kAny}, true, [](Args args) {
                   std::string out;
                   Sprintf(args[0].AsString(), args.subspan(1), &out);
                   return Ok(Value(std::move(out)));
                 }};
  m["html"] = TextEscaper<AppendHtmlBuiltin>();
  m["js"] = TextEscaper<AppendJsBuiltin>();
  m["urlquery"] = TextEscaper<AppendQueryEscaped>();
  return m;
}

}  // namespace

const FunctionMap& BuiltinFunctions() {
  // A function-local static, so the map is built on first use, once, even when several threads ask
  // at the same time.
  static const FunctionMap kBuiltins = MakeBuiltins();
  return kBuiltins;
}

std::string_view ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::kAny: return "any";
    case ArgKind::kString: return "string";
    case ArgKind::kInt: return "int";
    case ArgKind::kFloat: return "float64";
    case ArgKind::kBool: return "bool";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

}  // namespace kez::templates

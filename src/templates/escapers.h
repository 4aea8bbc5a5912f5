// The escapers: each turns a value into text that is safe where it lands
// (element text, attribute, URL, script, style) and the text escapers behind
// the html, js and urlquery functions. Values that cannot be made safe in a
// context are replaced by the marker "ZgotmplZ" ("#ZgotmplZ" for URLs) so a
// refused value is easy to find in a page. Pure functions over their inputs.
#pragma once

#include <string>
#include <string_view>

#include "templates/node.h"
#include "templates/value.h"

namespace kez::templates {

// The marker written in place of a value that is unsafe in its context.
inline constexpr std::string_view kUnsafeMarker = "ZgotmplZ";

// Appends in escaped by e.
void ApplyEscaper(Escaper e, std::string_view in, std::string* out);
// Appends v as a JavaScript literal: texts quoted, numbers, true, false,
// null, arrays and objects; never able to close a <script> element.
void AppendJsValue(const Value& v, std::string* out);

// The html, js and urlquery template functions.
void AppendHtmlBuiltin(std::string_view in, std::string* out);
void AppendJsBuiltin(std::string_view in, std::string* out);
void AppendQueryEscaped(std::string_view in, std::string* out);

// True for attribute names whose values are URLs, scripts or styles, which an
// action may not name.
bool IsSpecialAttrName(std::string_view lower_name);

}  // namespace kez::templates

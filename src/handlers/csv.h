// Text for spreadsheets: fields quoted the common CSV way (commas, quotes and
// line breaks inside a field are kept by quoting it, quotes doubled, records
// ended by CR LF), and text that a spreadsheet would run as a formula made
// inert by a leading apostrophe. Pure functions, thread-safe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kez::csv {

// Opens the file so that spreadsheets read it as UTF-8.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class Kind {
  kText,    // anything a person typed: formula-looking text is neutralised
  kNumber,  // a column of numbers: a plain number (-12, 3.5) stays a number
};

// Whether the text is a plain decimal number: an optional minus, digits and
// at most one decimal point with digits after it.
bool IsPlainNumber(std::string_view text);

// Appends one field, quoted when it needs to be. A text starting with =, +,
// -, @, a tab or a carriage return gets a leading apostrophe, so that it
// shows as the text it is; in a number column only plain numbers are spared.
void AppendField(std::string* out, std::string_view value, Kind kind = Kind::kText);

// Appends header names (never neutralised: they are ours) as one record.
void AppendHeader(std::string* out, std::initializer_list<std::string_view> names);

// Ends a record.
inline void EndRecord(std::string* out) { out->append("\r\n"); }

}  // namespace kez::csv

/*
 * Formats template values as text for the print functions. Sprintf reads each % directive into a
 * Spec of flags, width, precision and verb, then FormatValue picks a formatter by the value's
 * kind; each builds its text in a local body and hands it to Pad, which applies the width. Lists,
 * maps and objects recurse through FormatComposite for each element. A verb a kind doesn't take,
 * and missing, extra or malformed directives, are written into the output as %!... notes instead
 * of failing.
 */
#include "templates/format.h"

#include <cmath>
#include <cstdio>

#include "core/text.h"
#include "core/utf8.h"
#include "templates/number_text.h"

namespace kez::templates {

namespace {

// One directive's settings; width and precision are -1 when not given.
struct Spec {
  bool minus = false, plus = false, space = false, zero = false, sharp = false;
  bool field_names = false;  // %+v: objects show their field names
  int width = -1;
  int precision = -1;
  char verb = 'v';
};

}  // namespace

namespace {

// Counts UTF-8 lead bytes, skipping continuation bytes of the form 10xxxxxx. Example: "héllo" is 6
// bytes and 5 runes.
size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Writes body padded to the width; zero padding goes after a sign or prefix.
void Pad(const Spec& spec, std::string_view body, bool numeric, std::string* out) {
  // Width is measured in runes, not bytes; a body at least that wide is written unpadded.
  size_t len = RuneCount(body);
  size_t width = spec.width < 0 ? 0 : static_cast<size_t>(spec.width);
  if (len >= width) {
    out->append(body);
    return;
  }
  size_t fill = width - len;
  // Left justification wins over zero padding.
  if (spec.minus) {
    out->append(body);
    out->append(fill, ' ');
  } else if (spec.zero && numeric) {
    // Zeros go after a leading sign and a 0x or 0X prefix. Example: "-0x1f" at width 8 gives
    // "-0x0001f".
    size_t sign = 0;
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) sign = 1;
    if (body.size() > sign + 1 && body[sign] == '0' && (body[sign + 1] == 'x' || body[sign + 1] == 'X')) {
      sign += 2;
    }
    out->append(body.substr(0, sign));
    out->append(fill, '0');
    out->append(body.substr(sign));
  } else {
    out->append(fill, ' ');
    out->append(body);
  }
}

// Writes the note for a verb the value's kind doesn't take, such as %!d(<nil>) or %!d followed by
// the type name, '=' and the value's text in parentheses.
void BadVerb(const Spec& spec, const Value& v, std::string* out) {
  out->append("%!");
  out->push_back(spec.verb);
  out->push_back('(');
  if (v.IsNil()) {
    out->append("<nil>");
  } else {
    out->append(v.TypeName());
    out->push_back('=');
    AppendText(v, out);
  }
  out->push_back(')');
}

void FormatInt(const Spec& spec, int64_t i, std::string* out) {
  std::string body;
  // Negating in unsigned arithmetic gives the magnitude even for the most negative int64.
  uint64_t mag = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
  std::string digits;
  auto in_base = [&](unsigned base, bool upper) {
    const char* set = upper ? kUpperHexDigits : kLowerHexDigits;
    if (mag == 0) digits = "0";
    // Digits come lowest first and are prepended; zero is spelled "0" since the loop doesn't run
    // for it.
    for (uint64_t m = mag; m; m /= base) digits.insert(digits.begin(), set[m % base]);
  };
  switch (spec.verb) {
    case 'd':
    case 'v': in_base(10, false); break;
    case 'b': in_base(2, false); break;
    case 'o':
    case 'O': in_base(8, false); break;
    case 'x': in_base(16, false); break;
    case 'X': in_base(16, true); break;
    // %c writes the value as a UTF-8 code point, padded with spaces.
    case 'c':
      AppendUtf8(static_cast<uint32_t>(i), &body);
      Pad(spec, body, false, out);
      return;
    case 'q': {
      std::string c;
      AppendUtf8(static_cast<uint32_t>(i), &c);
      body = "'" + (c == "'" ? std::string("\\'") : c == "\\" ? std::string("\\\\") : c) + "'";
      Pad(spec, body, false, out);
      return;
    }
    // %U uses the magnitude, so the sign is dropped, with at least four hex digits. Example: 65
    // gives U+0041.
    case 'U': {
      char buf[24];
      std::snprintf(buf, sizeof buf, "U+%04llX", static_cast<unsigned long long>(mag));
      Pad(spec, buf, false, out);
      return;
    }
    default: BadVerb(spec, Value(i), out); return;
  }
  // Precision is a minimum digit count: %.3d of 7 gives 007.
  if (spec.precision >= 0 && digits.size() < static_cast<size_t>(spec.precision)) {
    digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
  }
  // %.0d of zero prints no digits, only a sign if a flag asks for one.
  if (spec.precision == 0 && mag == 0) digits.clear();
  if (i < 0)
    body.push_back('-');
  else if (spec.plus)
    body.push_back('+');
  else if (spec.space)
    body.push_back(' ');
  // %O always has the 0o prefix; # adds 0x, 0X or 0b, and for %o a leading 0 unless the digits
  // already start with one.
  if (spec.verb == 'O') body.append("0o");
  if (spec.sharp) {
    if (spec.verb == 'x') body.append("0x");
    if (spec.verb == 'X') body.append("0X");
    if (spec.verb == 'o' && (digits.empty() || digits[0] != '0')) body.push_back('0');
    if (spec.verb == 'b') body.append("0b");
  }
  body.append(digits);
  // Zero padding applies only when no precision was given; with one, the 0 flag pads with spaces.
  // Example: %#08x of 255 gives 0x0000ff.
  Pad(spec, body, spec.precision < 0, out);
}

void FormatFloat(const Spec& spec, double f, std::string* out) {
  std::string body;
  if (std::isnan(f) || std::isinf(f)) {
    // NaN and infinities ignore the 0 flag; positive infinity shows +Inf unless only the space
    // flag is set.
    body = std::isnan(f) ? "NaN" : (f < 0 ? "-Inf" : (spec.plus ? "+Inf" : (spec.space ? " Inf" : "+Inf")));
    Spec no_zero = spec;
    no_zero.zero = false;
    Pad(no_zero, body, false, out);
    return;
  }
  char verb = spec.verb;
  // %v formats like %g.
  if (verb == 'v') verb = 'g';
  switch (verb) {
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G': break;
    default: BadVerb(spec, Value(f), out); return;
  }
  // %g and %G without precision use AppendFloat's text, with the sign flags added here since
  // AppendFloat takes no Spec; %G only uppercases the exponent letter.
  if ((verb == 'g' || verb == 'G') && spec.precision < 0) {
    if (f >= 0 && spec.plus)
      body.push_back('+');
    else if (f >= 0 && spec.space)
      body.push_back(' ');
    AppendFloat(f, &body);
    if (verb == 'G') {
      for (char& c : body) {
        if (c == 'e') c = 'E';
      }
    }
  } else {
    // Other cases build a C format such as %+#.3e for snprintf, with precision defaulting to 6.
    std::string format = "%";
    if (spec.plus)
      format += '+';
    else if (spec.space)
      format += ' ';
    if (spec.sharp) format += '#';
    format += '.';
    format += std::to_string(spec.precision < 0 ? 6 : spec.precision);
    format += verb;
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, format.c_str(), f);
    if (n < 0) n = 0;
    // A longer reported length is cut to what fits in buf; a negative return gives empty text.
    body.assign(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
  }
  Pad(spec, body, true, out);
}

void FormatString(const Spec& spec, std::string_view s, std::string* out) {
  std::string body;
  switch (spec.verb) {
    case 'v':
    case 's':
      // Precision limits the text to that many runes, cutting before the lead byte of the next
      // one. Example: %.2s of "héllo" keeps "hé".
      if (spec.precision >= 0) {
        size_t runes = 0, i = 0;
        for (; i < s.size(); ++i) {
          if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 &&
              runes++ == static_cast<size_t>(spec.precision))
            break;
        }
        s = s.substr(0, i);
      }
      Pad(spec, s, false, out);
      return;
    case 'q': AppendQuoted(s, &body); break;
    case 'x':
    case 'X': {
      const char* set = spec.verb == 'x' ? kLowerHexDigits : kUpperHexDigits;
      // Each byte becomes two hex digits: "hi" gives 6869.
      for (unsigned char c : s) {
        body.push_back(set[c >> 4]);
        body.push_back(set[c & 15]);
      }
      break;
    }
    default: BadVerb(spec, Value::Borrowed(s), out); return;
  }
  Pad(spec, body, false, out);
}

// Declared ahead because FormatComposite and FormatValue call each other.
void FormatValue(const Spec& spec, const Value& v, std::string* out);

// Lists, maps and objects apply the verb to each element.
void FormatComposite(const Spec& spec, const Value& v, std::string* out) {
  // Width applies to the whole composite, so elements get it cleared; verb, flags and precision
  // reach each element.
  Spec inner = spec;
  inner.width = -1;
  std::string body;
  if (v.kind() == Value::Kind::kList) {
    body.push_back('[');
    for (size_t i = 0, n = v.ListSize(); i < n; ++i) {
      if (i) body.push_back(' ');
      FormatValue(inner, v.ListAt(i), &body);
    }
    body.push_back(']');
  } else if (v.kind() == Value::Kind::kMap) {
    body.append("map[");
    bool first = true;
    for (const auto& [key, value] : v.AsMap().entries()) {
      if (!first) body.push_back(' ');
      first = false;
      // Keys go through FormatString with the same verb, so a verb strings don't take marks each
      // key as bad.
      FormatString(inner, key, &body);
      body.push_back(':');
      FormatValue(inner, value, &body);
    }
    body.push_back(']');
  } else {
    const ObjectType* type = v.object_type();
    body.push_back('{');
    for (size_t i = 0, n = type->FieldCount(); i < n; ++i) {
      if (i) body.push_back(' ');
      // %+v sets field_names, so each field is written as name:value.
      if (spec.field_names) {
        body.append(type->FieldName(i));
        body.push_back(':');
      }
      FormatValue(inner, type->Field(v.object(), i), &body);
    }
    body.push_back('}');
  }
  Pad(spec, body, false, out);
}

void FormatValue(const Spec& spec, const Value& v, std::string* out) {
  switch (v.kind()) {
    case Value::Kind::kNil:
      // nil is written only for %v; other verbs mark it bad.
      if (spec.verb == 'v')
        Pad(spec, "<nil>", false, out);
      else
        BadVerb(spec, v, out);
      return;
    case Value::Kind::kBool:
      if (spec.verb == 'v' || spec.verb == 't')
        Pad(spec, v.AsBool() ? "true" : "false", false, out);
      else
        BadVerb(spec, v, out);
      return;
    case Value::Kind::kInt: FormatInt(spec, v.AsInt(), out); return;
    case Value::Kind::kFloat: FormatFloat(spec, v.AsFloat(), out); return;
    case Value::Kind::kString: FormatString(spec, v.AsString(), out); return;
    // A time is turned into its AppendTime text and then formatted as a string, for the verbs
    // strings take.
    case Value::Kind::kTime: {
      std::string text;
      AppendTime(v.AsTime(), &text);
      if (spec.verb == 'v' || spec.verb == 's' || spec.verb == 'q' || spec.verb == 'x' || spec.verb == 'X') {
        FormatString(spec, text, out);
      } else {
        BadVerb(spec, v, out);
      }
      return;
    }
    case Value::Kind::kList:
    case Value::Kind::kMap:
    case Value::Kind::kObject: FormatComposite(spec, v, out); return;
  }
}

// Used by Sprint to decide where spaces go.
bool IsText(const Value& v) { return v.kind() == Value::Kind::kString; }

// Reads a number at format[*i]; false when there is none.
bool ReadNumber(std::string_view format, size_t* i, int* out) {
  size_t start = *i;
  int n = 0;
  // Digits stop being read once the number reaches a million, which keeps it within int.
  while (*i < format.size() && format[*i] >= '0' && format[*i] <= '9' && n < 1000000) {
    n = n * 10 + (format[*i] - '0');
    ++*i;
  }
  *out = n;
  return *i > start;
}

}  // namespace

// Bytes 0x80 and above are copied as is, so UTF-8 text stays readable; other control bytes and DEL
// become \xHH.
void AppendQuoted(std::string_view s, std::string* out) {
  out->push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\a': out->append("\\a"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      case '\v': out->append("\\v"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out->append("\\x");
          out->push_back(kLowerHexDigits[c >> 4]);
          out->push_back(kLowerHexDigits[c & 15]);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

void Sprint(std::span<const Value> args, std::string* out) {
  for (size_t i = 0; i < args.size(); ++i) {
    // A space goes between two operands only when neither is a string. Example: 1, 2, "a", 3 gives
    // 1 2a3.
    if (i > 0 && !IsText(args[i]) && !IsText(args[i - 1])) out->push_back(' ');
    AppendText(args[i], out);
  }
}

// Unlike Sprint, always separates operands with a space and ends with a newline.
void Sprintln(std::span<const Value> args, std::string* out) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out->push_back(' ');
    AppendText(args[i], out);
  }
  out->push_back('\n');
}

void Sprintf(std::string_view format, std::span<const Value> args, std::string* out) {
  size_t next_arg = 0;
  size_t i = 0;
  while (i < format.size()) {
    size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out->append(format.substr(i));
      break;
    }
    out->append(format.substr(i, percent - i));
    i = percent + 1;
    Spec spec;
    for (; i < format.size(); ++i) {
      char c = format[i];
      if (c == '-')
        spec.minus = true;
      else if (c == '+')
        spec.plus = true;
      else if (c == ' ')
        spec.space = true;
      else if (c == '0')
        spec.zero = !spec.minus;
      else if (c == '#')
        spec.sharp = true;
      else
        break;
    }
    // A * takes the next argument as the number when it is an int; otherwise %!(BADWIDTH) is
    // written and the argument is still consumed.
    auto star = [&](int* target) {
      if (next_arg < args.size() && args[next_arg].kind() == Value::Kind::kInt) {
        *target = static_cast<int>(args[next_arg].AsInt());
      } else {
        out->append("%!(BADWIDTH)");
      }
      ++next_arg;
    };
    if (i < format.size() && format[i] == '*') {
      ++i;
      star(&spec.width);
      // A negative * width means left-justify at its absolute value.
      if (spec.width < 0) {
        spec.minus = true;
        spec.width = -spec.width;
      }
    } else {
      int width;
      if (ReadNumber(format, &i, &width)) spec.width = width;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        star(&spec.precision);
      } else {
        // A '.' with no digits leaves precision 0, since ReadNumber writes 0 when it reads
        // nothing: %.s prints an empty string.
        ReadNumber(format, &i, &spec.precision);
      }
    }
    // A directive cut off by the end of the format ends the output with %!(NOVERB).
    if (i >= format.size()) {
      out->append("%!(NOVERB)");
      break;
    }
    // Verbs are ASCII in practice; a multi-byte one is reported as bad.
    spec.verb = format[i++];
    // %% writes a percent sign and uses no argument, whatever flags came before it.
    if (spec.verb == '%') {
      out->push_back('%');
      continue;
    }
    // For %v the + flag asks for field names rather than a sign.
    if (spec.verb == 'v' && spec.plus) {
      spec.plus = false;
      spec.field_names = true;
    }
    // A verb with no argument left writes %! with the verb and (MISSING), then parsing goes on.
    if (next_arg >= args.size()) {
      out->append("%!");
      out->push_back(spec.verb);
      out->append("(MISSING)");
      continue;
    }
    FormatValue(spec, args[next_arg++], out);
  }
  // Leftover arguments are listed after %!(EXTRA as type=value pairs separated by commas, with
  // <nil> for nil.
  if (next_arg < args.size()) {
    out->append("%!(EXTRA ");
    for (size_t a = next_arg; a < args.size(); ++a) {
      if (a > next_arg) out->append(", ");
      if (args[a].IsNil()) {
        out->append("<nil>");
        continue;
      }
      out->append(args[a].TypeName());
      out->push_back('=');
      AppendText(args[a], out);
    }
    out->push_back(')');
  }
}

}  // namespace kez::templates

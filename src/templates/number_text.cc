/*
 * Writes numbers as text. ShortestDigits takes the shortest round-trip digits from std::to_chars
 * and records where the decimal point goes. AppendFloat and AppendFloatJson then choose between
 * exponent and plain notation by their own thresholds. The sign is written separately, because the
 * digits never carry it.
 */
#include "templates/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kez::templates {

namespace {

// The shortest decimal digits that read back as f, and where the point goes:
// value = 0.digits × 10^point.
struct Digits {
  std::string digits;
  int point = 0;
  bool negative = false;
};

Digits ShortestDigits(double f) {
  char buf[64];
  // Scientific form without a precision gives the shortest digits that read back exactly. For
  // example, 2.5 becomes "2.5e+00".
  auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  Digits d;
  if (!text.empty() && text[0] == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  // point is the exponent plus one, because the value is read as 0.digits × 10^point. For example,
  // 2.5 gives digits "25" and point 1.
  d.point = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  return d;
}

void AppendExponentForm(const Digits& d, bool two_digit_exponent, std::string* out) {
  out->push_back(d.digits[0]);
  if (d.digits.size() > 1) {
    out->push_back('.');
    out->append(d.digits, 1);
  }
  // Zero gives digits "0" and point 1, so its exponent is forced to 0 rather than derived from
  // point.
  int exp = d.digits == "0" ? 0 : d.point - 1;
  out->push_back('e');
  out->push_back(exp < 0 ? '-' : '+');
  int abs_exp = exp < 0 ? -exp : exp;
  // With two_digit_exponent, 1e6 (digits "1", point 7) is written "1e+06"; without it, "1e+6".
  if (two_digit_exponent && abs_exp < 10) out->push_back('0');
  AppendInt(abs_exp, out);
}

void AppendPlainForm(const Digits& d, std::string* out) {
  // When point is 0 or less, zeros are placed after "0.". For example, 0.00125 has digits "125"
  // and point -2 and is written "0.00125".
  if (d.point <= 0) {
    out->append("0.");
    out->append(static_cast<size_t>(-d.point), '0');
    out->append(d.digits);
    return;
  }
  size_t point = static_cast<size_t>(d.point);
  // When the digits do not reach the point, zeros are padded on. For example, 1500 has digits "15"
  // and point 4 and is written "1500".
  if (d.digits.size() <= point) {
    out->append(d.digits);
    out->append(point - d.digits.size(), '0');
    return;
  }
  out->append(d.digits, 0, point);
  out->push_back('.');
  out->append(d.digits, point);
}

bool AppendSpecial(double f, std::string* out) {
  if (std::isnan(f)) {
    out->append("NaN");
  } else if (std::isinf(f)) {
    out->append(f < 0 ? "-Inf" : "+Inf");
  } else {
    return false;
  }
  return true;
}

}  // namespace

void AppendInt(int64_t i, std::string* out) {
  // 24 bytes fit the 20 characters of the most negative int64.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, i);
  out->append(buf, res.ptr);
}

void AppendFloat(double f, std::string* out) {
  if (AppendSpecial(f, out)) return;
  Digits d = ShortestDigits(f);
  if (d.negative) out->push_back('-');
  int exp = d.digits == "0" ? 0 : d.point - 1;
  // An exponent from -4 to 5 stays plain, so 0.0001 prints plainly while 1e-05 and 1e+06 take
  // exponent form.
  if (exp < -4 || exp >= 6) {
    AppendExponentForm(d, true, out);
  } else {
    AppendPlainForm(d, out);
  }
}

void AppendFloatJson(double f, std::string* out) {
  if (std::isnan(f) || std::isinf(f)) {
    out->append("null");
    return;
  }
  Digits d = ShortestDigits(f);
  if (d.negative) out->push_back('-');
  double abs = std::fabs(f);
  // Zero is excluded from the test, so it is always written in plain form.
  if (abs != 0 && (abs < 1e-6 || abs >= 1e21)) {
    AppendExponentForm(d, false, out);
  } else {
    AppendPlainForm(d, out);
  }
}

}  // namespace kez::templates

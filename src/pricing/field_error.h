// The error of the pricing rules: which input field is at fault and a message
// for the person who typed it. Results come back as a value and a FieldError
// beside it, unpacked with structured bindings like core's Result:
//   auto [figures, err] = PriceLine(input);
//   if (!err.ok()) ... err.field, err.message ...
#pragma once

#include <string>

namespace kez::pricing {

struct FieldError {
  // The form field or column at fault ("quantity", "unit_price",
  // "discount_percent", "discount_amount", "text_price", or a stored column
  // such as "net_price"); empty on success.
  std::string field;
  // The whole human text, field first:
  //   unit_price: "12.345" has more than two decimals
  std::string message;

  bool ok() const { return field.empty(); }
};

// A value and the error beside it; the value is meaningful only when the
// error is ok.
template <class T>
struct Checked {
  T value{};
  FieldError error;
};

}  // namespace kez::pricing

// The sale desk's inputs read from a request: a line item as the user typed
// it, a document header change, a conversion, and who acts. A JSON body
// (Content-Type application/json) and a URL-encoded form carry the same
// field names. Bad input gives the message to answer with a 400, naming the
// field. Shared by the JSON API and the page fragments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "http/request.h"
#include "sales/sale_desk.h"

namespace kez {

// Fields: title, description, item_number, quantity, unit_price,
// discount_percent, discount_amount, text_price, option, product_id.
// Money and quantities are texts; a whole JSON number is taken as its text,
// a JSON number with a fraction is refused (binary fractions lose cents).
sales::Outcome<sales::LineInput> ReadLineInput(const http::Request& req);
// Fields: reference (or kez_reference), customer_id, contact, bill_to,
// ship_to, shipping_details, gst, comments, commercial_comments; those
// absent keep their value.
sales::Outcome<sales::HeaderInput> ReadHeaderInput(const http::Request& req);
// Fields: type, user_id, again.
sales::Outcome<sales::ConvertInput> ReadConvertInput(const http::Request& req);
// The optional user_id of a request that creates a document.
sales::Outcome<std::optional<int32_t>> ReadUserID(const http::Request& req);

}  // namespace kez

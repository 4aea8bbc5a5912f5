/*
 * Turns a request body into the sale desk's input structs through one RequestFields per call. Each
 * reader calls Read first, then takes fields in a fixed order and returns at the first refusal.
 * That problem is left in the Outcome beside whatever fields were already filled. Absent fields
 * leave their target as it was, so defaults come from the input structs, and for optional texts
 * absence survives as nothing. Where a signed-in actor is present, its user id replaces any
 * user_id the body carries.
 */
#include "handlers/sale_input.h"

#include <optional>

#include "core/integers.h"
#include "handlers/reply.h"
#include "handlers/request_fields.h"
#include "http/form.h"

namespace kez {
namespace {

using sales::Invalid;
using sales::Outcome;
using sales::Problem;

using Fields = RequestFields;

// Copies field `key` into `*out` when present.
Problem Take(const Fields& f, const std::string& key, std::string* out) {
  // An absent field leaves *out untouched, so a plain string keeps its default.
  auto [text, problem] = f.Text(key);
  if (!problem.ok()) return problem;
  if (text) *out = std::move(*text);
  return {};
}
// The optional target stays empty for an absent field, which lets a header change tell "not sent"
// from "sent empty".
Problem Take(const Fields& f, const std::string& key, std::optional<std::string>* out) {
  auto [text, problem] = f.Text(key);
  if (!problem.ok()) return problem;
  if (text) *out = std::move(*text);
  return {};
}

}  // namespace

Outcome<sales::LineInput> ReadLineInput(const http::Request& req) {
  Outcome<sales::LineInput> out;
  Fields f;
  // The if-initializer stores Read's result in out.problem, so a bad body returns carrying it.
  if (out.problem = f.Read(req); !out.problem.ok()) return out;
  sales::LineInput& in = out.value;
  struct Named {
    const char* key;
    std::string* field;
  };
  // The table's order decides which field is reported when several are bad: the first one read.
  for (const Named& n :
       {Named{"title", &in.title}, Named{"description", &in.description},
        Named{"item_number", &in.item_number}, Named{"quantity", &in.quantity},
        Named{"unit_price", &in.unit_price}, Named{"discount_percent", &in.discount_percent},
        Named{"discount_amount", &in.discount_amount}, Named{"text_price", &in.text_price}}) {
    if (out.problem = Take(f, n.key, n.field); !out.problem.ok()) return out;
  }
  auto option = f.Bool("option");
  if (out.problem = option.problem; !out.problem.ok()) return out;
  // An absent option reads as not an option.
  in.option = option.value.value_or(false);
  auto product = f.ID("product_id");
  if (out.problem = product.problem; !out.problem.ok()) return out;
  in.product_id = product.value;
  return out;
}

Outcome<sales::HeaderInput> ReadHeaderInput(const http::Request& req) {
  Outcome<sales::HeaderInput> out;
  Fields f;
  if (out.problem = f.Read(req); !out.problem.ok()) return out;
  sales::HeaderInput& in = out.value;
  // Both keys fill the same field, and "reference" is read second, so it wins when both are sent;
  // with only kez_reference sent, that value stays.
  if (out.problem = Take(f, "kez_reference", &in.reference); !out.problem.ok()) return out;
  if (out.problem = Take(f, "reference", &in.reference); !out.problem.ok()) return out;
  struct Named {
    const char* key;
    std::optional<std::string>* field;
  };
  for (const Named& n :
       {Named{"contact", &in.contact}, Named{"bill_to", &in.bill_to}, Named{"ship_to", &in.ship_to},
        Named{"shipping_details", &in.shipping_details}, Named{"comments", &in.comments},
        Named{"commercial_comments", &in.commercial_comments}}) {
    if (out.problem = Take(f, n.key, n.field); !out.problem.ok()) return out;
  }
  auto gst = f.Bool("gst");
  if (out.problem = gst.problem; !out.problem.ok()) return out;
  // Unlike the option of a line, gst stays optional, so an absent flag keeps the header's value.
  in.gst = gst.value;
  auto customer = f.ID("customer_id");
  if (out.problem = customer.problem; !out.problem.ok()) return out;
  in.customer_id = customer.value;
  return out;
}

Outcome<sales::ConvertInput> ReadConvertInput(const http::Request& req) {
  Outcome<sales::ConvertInput> out;
  Fields f;
  if (out.problem = f.Read(req); !out.problem.ok()) return out;
  if (out.problem = Take(f, "type", &out.value.type); !out.problem.ok()) return out;
  auto user = f.ID("user_id");
  if (out.problem = user.problem; !out.problem.ok()) return out;
  out.value.user_id = user.value;
  // The signed-in user makes the document, whoever the form names.
  if (req.actor) out.value.user_id = req.actor->user_id;
  auto again = f.Bool("again");
  if (out.problem = again.problem; !out.problem.ok()) return out;
  out.value.again = again.value.value_or(false);
  return out;
}

Outcome<std::optional<int32_t>> ReadUserID(const http::Request& req) {
  Outcome<std::optional<int32_t>> out;
  // The signed-in user makes the document, whoever the body names.
  if (req.actor) {
    // With an actor the body is never read, so nothing in it can refuse the request.
    out.value = req.actor->user_id;
    return out;
  }
  Fields f;
  // An empty JSON body names nobody; a form may be empty too.
  if (IsJSONBody(req) && req.body.empty()) return out;
  if (out.problem = f.Read(req); !out.problem.ok()) return out;
  auto user = f.ID("user_id");
  // On a refusal the value is empty and the problem carries the field's message.
  out.value = user.value;
  out.problem = user.problem;
  return out;
}

}  // namespace kez

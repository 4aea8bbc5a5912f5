/*
 * Answers the product and customer pickers with JSON. The typed text q is trimmed of spaces and
 * tabs, and an empty result of the trim answers [] without a search. Otherwise q and the clamped
 * limit go to searches_, and Answer turns a failed read into a 500, an empty result into [], and
 * any rows into a JSON array.
 */
#include "handlers/pickers.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/integers.h"
#include "handlers/reply.h"
#include "http/form.h"

namespace kez {
namespace {

int32_t ReadLimit(const http::Request& req) {
  std::optional<int32_t> n = ParseInt32Saturating(http::QueryValue(req, "limit"));
  // Out-of-range values are clamped: limit=0 gives 1 and limit=500 gives 50, while an absent or
  // unparsable limit gives 10.
  return n ? std::clamp(*n, int32_t{1}, int32_t{50}) : 10;
}

// What was typed, without the spaces around it.
std::string ReadText(const http::Request& req) {
  std::string q = http::QueryValue(req, "q");
  size_t first = q.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // For "  ab " the first kept character is at 2 and the last at 3, so the substring is 3 - 2 + 1
  // = 2 characters long.
  return q.substr(first, q.find_last_not_of(" \t") - first + 1);
}

template <class Rows>
void Answer(http::ResponseWriter& w, const Rows& rows) {
  if (!rows.error.ok()) return WriteError(w, 500, rows.error.message());
  if (rows.value.empty()) return WriteJSONText(w, 200, "[]");
  WriteJSON(w, 200, rows.value);
}

}  // namespace

void PickerHandler::Products(http::Request& req, http::ResponseWriter& w) {
  std::string q = ReadText(req);
  if (q.empty()) return WriteJSONText(w, 200, "[]");
  Answer(w, searches_.Products(req.context(), q, ReadLimit(req)));
}

void PickerHandler::Customers(http::Request& req, http::ResponseWriter& w) {
  std::string q = ReadText(req);
  if (q.empty()) return WriteJSONText(w, 200, "[]");
  Answer(w, searches_.Customers(req.context(), q, ReadLimit(req)));
}

}  // namespace kez

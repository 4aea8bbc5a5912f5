/*
 * Turns sale-desk problems into HTTP answers: a status for each kind, a display sentence built
 * from the desk's message, and a move to a document that works for both htmx and plain form posts.
 */
#include "handlers/sale_replies.h"

#include <cctype>

#include "handlers/reply.h"

namespace kez {

using Kind = sales::Problem::Kind;

int ProblemStatus(Kind kind) {
  switch (kind) {
    case Kind::kInvalid: return 400;
    case Kind::kNotFound: return 404;
    case Kind::kConflict: return 409;
    case Kind::kNone:
    case Kind::kInternal: break;
  }
  return 500;
}

std::string ProblemSentence(const sales::Problem& problem) {
  std::string text = problem.message;
  if (const std::string prefix = problem.field + ": "; !problem.field.empty() && text.starts_with(prefix)) {
    text.erase(0, prefix.size());
  }
  // A message with no field prefix is still tidied, so "no lines" becomes "No lines."; an empty
  // message stays empty.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  }
  if (!text.empty() && text.back() != '.' && text.back() != '?' && text.back() != '!') text += '.';
  return text;
}

void SendToDocument(const http::Request& req, http::ResponseWriter& w, int32_t document_id) {
  const std::string path = "/documents/view/" + std::to_string(document_id);
  // htmx navigates on HX-Redirect and needs only an empty body, while a plain post follows the 303
  // Location.
  if (IsPartialRequest(req)) {
    w.header().Set("HX-Redirect", path);
    return WriteHTML(w, "");
  }
  w.header().Set("Location", path);
  w.WriteHeader(303);
}

}  // namespace kez

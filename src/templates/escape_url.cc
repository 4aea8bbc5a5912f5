/*
 * Tracks where in a URL value the text falls, consuming all of it in one call.
 */
#include "templates/escape_transitions.h"

#include <algorithm>
namespace kez::templates {

Transition TUrl(EscapeState c, std::string_view s) {
  // A '?' or '#' moves to the query or fragment; other non-blank text moves only from kNone to
  // kPreQuery, so later parts never move back.
  if (s.find_first_of("#?") != std::string_view::npos) {
    c.url_part = UrlPart::kQueryOrFrag;
  } else if (EatWhiteSpace(s, 0) != s.size() && c.url_part == UrlPart::kNone) {
    c.url_part = UrlPart::kPreQuery;
  }
  return {c, s.size()};
}

}  // namespace kez::templates

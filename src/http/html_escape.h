// Escaping of text for HTML that is written by hand rather than through the
// template engine (the directory listings): the helper of core/text.h under
// the name that http/ code has always used.
#pragma once

#include "core/text.h"

namespace kez::http {

using kez::HtmlEscape;

}  // namespace kez::http

// Checks of typed text against the column it goes to: well-formed UTF-8 and
// no longer than the column holds, so the database never refuses a write
// half-way and the user learns which field to change.
#pragma once

#include <cstddef>
#include <string>

#include "sales/sale_desk.h"

namespace kez::sales {

// `max_chars` 0: a TEXT column, bounded only by the request's size.
Problem CheckText(const char* field, const std::string& text, size_t max_chars);

}  // namespace kez::sales

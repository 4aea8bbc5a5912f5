// The reason phrases of the HTTP status codes the server sends.
#pragma once

#include <string_view>

namespace kez::http {

// The reason phrase of a status code ("Not Found"), or "" for unknown codes.
std::string_view StatusText(int status);

}  // namespace kez::http

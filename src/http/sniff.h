// Content types: guessed from the first bytes of a body (for replies that set
// none) and looked up from a file name's extension (for served files).
#pragma once

#include <string>
#include <string_view>

namespace kez::http {

// Looks at up to the first 512 bytes; answers "text/plain; charset=utf-8" for
// text that is not recognised as HTML, XML or a known binary signature, and
// "application/octet-stream" for other binary data.
std::string_view DetectContentType(std::string_view data);

// The content type for a file name's extension, or "" when it is unknown.
std::string_view ContentTypeByExtension(std::string_view filename);

}  // namespace kez::http

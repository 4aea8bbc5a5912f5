// The replies the server frames itself, without a handler: refusals of
// requests that cannot be read (400, 413, 431, 501) and the 500 of a handler
// that failed before its reply began. Plain text, and the connection closes.
#pragma once

#include <string>
#include <string_view>

namespace kez::http {

// The whole reply, status line to body: `text` and a line feed.
std::string PlainReply(int status, std::string_view text);

}  // namespace kez::http

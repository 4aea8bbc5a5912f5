/*
 * Builds a complete plain-text reply that closes the connection; Content-Length counts the text
 * plus the added line feed.
 */
#include "http/plain_reply.h"

#include <cstdio>

#include "http/status_text.h"

namespace kez::http {

std::string PlainReply(int status, std::string_view text) {
  std::string body = std::string(text) + "\n";
  char head[256];
  std::snprintf(head, sizeof head,
                "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\n"
                "Content-Length: %zu\r\nConnection: close\r\n\r\n",
                status, std::string(StatusText(status)).c_str(), body.size());
  return head + body;
}

}  // namespace kez::http

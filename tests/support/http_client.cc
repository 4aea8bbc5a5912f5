/*
 * Implements a blocking HTTP/1.1 client over one loopback TCP connection. Send builds a request,
 * adding Content-Length when needed, writes it with WriteRaw and parses the answer with ReadReply.
 * ReadReply pulls bytes in through Fill into in_, which keeps any bytes past one reply for the
 * next read on the same connection. HttpReply keeps headers in arrival order and looks them up
 * without regard to case.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace kez::testing {

std::string HttpReply::Header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  }
  return "";
}

bool HttpReply::HasHeader(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

HttpClient::HttpClient(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connect leaves fd_ at -1, which connected() reports and Send checks before writing.
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    fd_ = -1;
  }
  // The 30 s receive timeout makes recv fail instead of blocking forever, so a server that never
  // answers yields a partial or empty reply.
  timeval tv{30, 0};
  if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

HttpClient::~HttpClient() { Close(); }

void HttpClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool HttpClient::WriteRaw(const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE in the test
    // process; send may take fewer bytes than asked, so the loop resumes at `off`.
    ssize_t n = send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

bool HttpClient::Fill() {
  char buf[65536];
  ssize_t n = recv(fd_, buf, sizeof buf, 0);
  // End of stream (0) and an error or timeout (-1) both stop filling.
  if (n <= 0) return false;
  in_.append(buf, static_cast<size_t>(n));
  return true;
}

bool HttpClient::ClosedByPeer(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  // A timeout or a poll error counts as not closed.
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  char c;
  // MSG_PEEK leaves any byte in the socket; a readable socket that yields 0 bytes means an orderly
  // close, while pending data means it is still open.
  return recv(fd_, &c, 1, MSG_PEEK) == 0;
}

HttpReply HttpClient::ReadReply(bool head_request) {
  HttpReply reply;
  size_t end;
  while ((end = in_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill()) return reply;
  }
  std::string head = in_.substr(0, end);
  in_.erase(0, end + 4);
  size_t line_end = head.find("\r\n");
  std::string status_line = head.substr(0, line_end);
  // The code is the three characters after "HTTP/1.1 ", so "HTTP/1.1 201 Created" gives 201; atoi
  // gives 0 for anything unreadable.
  reply.status = std::atoi(status_line.substr(9, 3).c_str());
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      // Only leading spaces are trimmed from the value; trailing ones stay.
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      reply.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = e + 2;
  }
  // These replies have no body, so trying to read one would wait for bytes that never come.
  if (head_request || reply.status == 204 || reply.status == 304 || reply.status < 200) return reply;
  if (strcasecmp(reply.Header("Transfer-Encoding").c_str(), "chunked") == 0) {
    for (;;) {
      size_t le;
      while ((le = in_.find("\r\n")) == std::string::npos) {
        if (!Fill()) return reply;
      }
      // The size line is hex, so "1f4" gives 500; stoul stops at the first non-hex character.
      size_t size = std::stoul(in_.substr(0, le), nullptr, 16);
      in_.erase(0, le + 2);
      // Waits for the chunk data plus its CRLF; for the final zero chunk that is only the CRLF
      // after it, so trailer headers are not supported.
      while (in_.size() < size + 2) {
        if (!Fill()) return reply;
      }
      reply.body += in_.substr(0, size);
      in_.erase(0, size + 2);
      if (size == 0) return reply;
    }
  }
  if (reply.HasHeader("Content-Length")) {
    size_t len = std::stoul(reply.Header("Content-Length"));
    while (in_.size() < len) {
      // A body cut short ends with whatever arrived, and the erase below is clamped to the buffer.
      if (!Fill()) break;
    }
    reply.body = in_.substr(0, len);
    in_.erase(0, std::min(len, in_.size()));
    return reply;
  }
  // Without a length or chunking, the body runs until the server closes the connection or the
  // receive timeout ends it.
  while (Fill()) {
  }
  reply.body = in_;
  in_.clear();
  return reply;
}

HttpReply HttpClient::Send(const std::string& method, const std::string& target,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           const std::string& body) {
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n";
  bool has_length = false;
  for (const auto& [k, v] : headers) {
    req += k + ": " + v + "\r\n";
    if (strcasecmp(k.c_str(), "Content-Length") == 0) has_length = true;
  }
  // POST, PUT and PATCH always get a length, "Content-Length: 0" when empty, so the server does
  // not wait for a body; a caller's own Content-Length is left alone and not doubled.
  if (!has_length && (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH")) {
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  req += "\r\n" + body;
  // An unconnected client or a failed write gives a reply with status 0.
  if (fd_ < 0 || !WriteRaw(req)) return {};
  return ReadReply(method == "HEAD");
}

HttpReply Fetch(int port, const std::string& method, const std::string& target,
                const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  // The connection closes when `c` goes out of scope after the reply is read.
  HttpClient c(port);
  return c.Send(method, target, headers, body);
}

}  // namespace kez::testing

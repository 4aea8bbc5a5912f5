// A small blocking HTTP/1.1 client for tests: sends whole requests (or raw
// bytes, for malformed input) over one connection and parses the replies,
// with Content-Length or chunked bodies.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kez::testing {

struct HttpReply {
  int status = 0;  // 0 when no reply could be read
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // First value of header `name` (case-insensitive), "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

class HttpClient {
 public:
  explicit HttpClient(int port);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends a request on the kept-alive connection and reads the reply.
  HttpReply Send(const std::string& method, const std::string& target,
                 const std::vector<std::pair<std::string, std::string>>& headers = {},
                 const std::string& body = "");
  // Writes raw bytes; returns false when the connection is gone.
  bool WriteRaw(const std::string& bytes);
  // Reads one reply (`head_request`: no body follows).
  HttpReply ReadReply(bool head_request = false);
  // True once the server closed the connection (waits up to timeout_ms).
  bool ClosedByPeer(int timeout_ms = 2000);
  void Close();

 private:
  bool Fill();
  int fd_ = -1;
  std::string in_;
};

// One request on a fresh connection.
HttpReply Fetch(int port, const std::string& method, const std::string& target,
                const std::vector<std::pair<std::string, std::string>>& headers = {},
                const std::string& body = "");

}  // namespace kez::testing

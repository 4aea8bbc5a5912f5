// A real SMTP server for tests (tests/support/smtp_sink.py over Debian's
// aiosmtpd), started on a free loopback port in a folder of its own and
// stopped with the object. Each message it takes is read back as the JSON
// summary the script writes: envelope, decoded headers, and each MIME part
// (a PDF part's bytes saved beside it, its path under "path"). Made with a
// reply such as "550 5.1.1 No such user", it refuses every recipient so.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kez::testing {

class SmtpSink {
 public:
  explicit SmtpSink(const std::string& refuse = "");
  ~SmtpSink();
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  // 0 when the server did not start.
  int port() const { return port_; }
  // The messages taken so far, oldest first, waiting up to `timeout_ms` for
  // at least `count` of them.
  std::vector<nlohmann::json> Messages(size_t count = 0, int timeout_ms = 5000) const;

 private:
  std::string folder_;
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace kez::testing

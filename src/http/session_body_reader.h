// The body reader of a request whose route streams its body: each read waits
// for the next piece from the connection. Used by the one request thread.
#pragma once

#include <memory>

#include "http/body_reader.h"

namespace kez::http {

class Session;

class SessionBodyReader : public BodyReader {
 public:
  explicit SessionBodyReader(std::shared_ptr<Session> session) : session_(std::move(session)) {}
  Result<size_t> Read(char* buf, size_t len) override;

 private:
  std::shared_ptr<Session> session_;
};

}  // namespace kez::http

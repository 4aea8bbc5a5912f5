// A ResponseWriter that keeps the reply in memory, for tests that call a
// handler or the router directly.
#pragma once

#include <string>

#include "http/response_writer.h"

namespace kez::testing {

class RecordingWriter : public http::ResponseWriter {
 public:
  http::Headers& header() override { return headers; }
  void WriteHeader(int s) override {
    if (status == 0) status = s;
  }
  bool Write(std::string_view data) override {
    if (status == 0) status = 200;
    body.append(data);
    return true;
  }

  int status = 0;
  http::Headers headers;
  std::string body;
};

}  // namespace kez::testing

// The reply to a request that found every database connection busy: 503 with
// Retry-After, told apart from other failures by the error value itself.
#include <gtest/gtest.h>

#include "core/error.h"
#include "handlers/reply.h"
#include "support/recording_writer.h"

namespace kez {
namespace {

using testing::RecordingWriter;

TEST(BusyReplyTest, OnlyTheBusyErrorItselfAnswers503) {
  const Error look_alike(Busy().message());
  struct Case {
    std::string label;
    int status;
    std::string_view message;
    int want_status;
    bool retry_after;
  } cases[] = {
      {"a statement that found no connection in time", 500, Busy().message(), 503, true},
      {"an error that merely reads the same", 500, look_alike.message(), 500, false},
      {"another database error", 500, "Duplicate entry 'x' for key 'name'", 500, false},
      {"a refusal that names the busy error", 400, Busy().message(), 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingWriter w;
    WriteError(w, c.status, c.message);
    EXPECT_EQ(w.status, c.want_status);
    EXPECT_EQ(w.body, std::string(c.message) + "\n");
    EXPECT_EQ(w.headers.Get("Retry-After"), c.retry_after ? "5" : "");
    EXPECT_EQ(w.headers.Get("Content-Type"), "text/plain; charset=utf-8");
  }
}

}  // namespace
}  // namespace kez

// What a CSV export holds while its client reads: the database cursor (and
// with it a pooled connection) is read to the end and closed before the first
// byte goes to the client; a cursor that fails or a file past the cap is a
// plain 500 with nothing of the file sent. A fake database stands in, so the
// order of events is seen directly.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/driver/dbtx.h"
#include "db/statements/list_counts.h"
#include "db/statements/list_exports.h"
#include "handlers/list_tools.h"
#include "support/recording_writer.h"

namespace kez {
namespace {

struct CursorLog {
  bool closed = false;
  bool written_while_open = false;
};

// `rows` customer rows of seven columns, each cell `cell`; fails after
// `fail_after` rows when that is not negative.
class FakeRows final : public Rows {
 public:
  FakeRows(CursorLog* log, int rows, std::string cell, int fail_after)
      : log_(log), rows_(rows), cell_(std::move(cell)), fail_after_(fail_after) {}
  bool Next() override {
    if (fail_after_ >= 0 && at_ == fail_after_) {
      err_ = Error("Lost connection to server during query");
      return false;
    }
    return at_++ < rows_;
  }
  Error Scan(std::span<const FieldRef> dest) override {
    for (const FieldRef& f : dest) {
      auto* cell = static_cast<NullableString*>(f.ptr);
      *cell = NullableString{cell_, true};
    }
    return {};
  }
  Error Err() const override { return err_; }
  Error Close() override {
    log_->closed = true;
    return {};
  }

 private:
  CursorLog* log_;
  int rows_;
  std::string cell_;
  int fail_after_;
  int at_ = 0;
  Error err_;
};

class FakeDB final : public DBTX {
 public:
  FakeDB(CursorLog* log, int rows, std::string cell, int fail_after)
      : log_(log), rows_(rows), cell_(std::move(cell)), fail_after_(fail_after) {}
  Result<ExecResult> ExecContext(const Context&, std::string_view, std::span<const FieldRef>) override {
    return {{}, Error("not used")};
  }
  Result<std::unique_ptr<Stmt>> PrepareContext(const Context&, std::string_view) override {
    return {nullptr, Error("not used")};
  }
  Result<std::unique_ptr<Rows>> QueryContext(const Context&, std::string_view,
                                             std::span<const FieldRef>) override {
    return {std::make_unique<FakeRows>(log_, rows_, cell_, fail_after_), {}};
  }
  Row QueryRowContext(const Context&, std::string_view, std::span<const FieldRef>) override {
    return Row(nullptr, Error("not used"));
  }

 private:
  CursorLog* log_;
  int rows_;
  std::string cell_;
  int fail_after_;
};

// Notes whether the cursor was still open when body bytes were written, and
// stops taking bytes (as a client that stopped reading) after `accept` bytes.
class WatchingWriter final : public testing::RecordingWriter {
 public:
  WatchingWriter(CursorLog* log, size_t accept) : log_(log), accept_(accept) {}
  bool Write(std::string_view data) override {
    if (!log_->closed) log_->written_while_open = true;
    if (body.size() >= accept_) return false;
    return RecordingWriter::Write(data);
  }

 private:
  CursorLog* log_;
  size_t accept_;
};

TEST(ExportHoldTest, TheCursorIsClosedBeforeTheClientIsWaitedOn) {
  struct Case {
    std::string label;
    int rows;
    size_t cell_size;
    int fail_after;
    size_t client_takes;
    int status;
    std::string body_starts;  // the file's header or the error message
  } cases[] = {
      {"a file of many pieces", 20000, 10, -1, SIZE_MAX, 200, "\xEF\xBB\xBFID,Name,"},
      {"a client that stops reading", 20000, 10, -1, 100000, 200, "\xEF\xBB\xBFID,Name,"},
      {"a cursor that fails on the way", 20000, 10, 500, SIZE_MAX, 500,
       "Lost connection to server during query"},
      {"a file past the cap", 3000, 2000, -1, SIZE_MAX, 500, "The export would be larger than 32 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CursorLog log;
    FakeDB db(&log, c.rows, std::string(c.cell_size, 'x'), c.fail_after);
    ListCounts counts(db);
    ListExports exports(db);
    ListViews views(db);
    ListToolsHandler handler(counts, exports, views);
    http::Request req;
    req.method = "GET";
    req.path = "/export/customers.csv";
    req.vars["file"] = "customers.csv";
    WatchingWriter w(&log, c.client_takes);
    handler.Export(req, w);
    EXPECT_TRUE(log.closed);
    EXPECT_FALSE(log.written_while_open);
    EXPECT_EQ(w.status, c.status);
    EXPECT_TRUE(w.body.starts_with(c.body_starts)) << w.body.substr(0, 80);
    if (c.status == 200 && c.client_takes == SIZE_MAX) {  // the whole file: a header and every row
      size_t records = 0;
      for (size_t at = w.body.find("\r\n"); at != std::string::npos; at = w.body.find("\r\n", at + 2))
        ++records;
      EXPECT_EQ(records, static_cast<size_t>(c.rows) + 1);
      EXPECT_TRUE(w.body.ends_with("xxxxxxxxxx\r\n"));
    }
    if (c.client_takes != SIZE_MAX) {
      EXPECT_LT(w.body.size(), 200000u);  // given up, not sent on
    }
  }
}

}  // namespace
}  // namespace kez

/*
 * Checks that a Context runs each registered cancel callback exactly once, that a registration
 * destroyed before the cancel drops its callback, that the shared background context ignores
 * Cancel, and that destroying a registration blocks until its callback, running on another thread,
 * has finished.
 */
#include "core/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kez {
namespace {

TEST(ContextTest, CallbacksRunOnceOnCancel) {
  Context ctx;
  int first = 0, second = 0, dropped = 0;
  CancelRegistration a = ctx.OnCancel([&] { ++first; });
  CancelRegistration b = ctx.OnCancel([&] { ++second; });
  {
    // Destroyed at the closing brace, before the cancel, so its callback must never run.
    CancelRegistration gone = ctx.OnCancel([&] { ++dropped; });
  }
  EXPECT_FALSE(ctx.Done());
  EXPECT_TRUE(ctx.Err().ok());
  ctx.Cancel();
  // A second Cancel must not run the callbacks again.
  ctx.Cancel();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(ctx.Err(), Canceled());

  int late = 0;
  CancelRegistration c = ctx.OnCancel([&] { ++late; });  // already cancelled: runs at once
  EXPECT_EQ(late, 1);
}

TEST(ContextTest, BackgroundIsNeverCancelled) {
  int ran = 0;
  CancelRegistration r = Context::Background().OnCancel([&] { ++ran; });
  Context::Background().Cancel();
  EXPECT_FALSE(Context::Background().Done());
  EXPECT_EQ(ran, 0);
}

TEST(ContextTest, UnregisteringWaitsForARunningCallback) {
  Context ctx;
  std::atomic<bool> started = false, finished = false;
  // Held in a unique_ptr so the registration can be destroyed while its callback is still running.
  auto reg = std::make_unique<CancelRegistration>(ctx.OnCancel([&] {
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
  }));
  std::thread canceller([&] { ctx.Cancel(); });
  while (!started) std::this_thread::yield();
  reg.reset();  // must not return while the callback still runs
  EXPECT_TRUE(finished);
  canceller.join();
}

}  // namespace
}  // namespace kez

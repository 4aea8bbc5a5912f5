// The killer sends each queued kill once, off the requesting thread, and a
// ticket's Wait returns only after its kill went out.
#include "db/driver/query_killer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kez {
namespace {

TEST(QueryKillerTest, SendsEachKillOnItsOwnThreadBeforeTheTicketIsDone) {
  std::mutex mu;
  std::vector<unsigned long> sent;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> on_caller_thread{false};
  QueryKiller killer([&](unsigned long id) {
    if (std::this_thread::get_id() == caller) on_caller_thread = true;
    released.wait();  // a server slow to answer must not hold up Request
    std::lock_guard lock(mu);
    sent.push_back(id);
  });
  auto first = killer.Request(11);
  auto second = killer.Request(22);  // returns at once although the first kill still hangs
  release.set_value();
  first->Wait();
  second->Wait();
  std::lock_guard lock(mu);
  EXPECT_EQ(sent, (std::vector<unsigned long>{11, 22}));
  EXPECT_FALSE(on_caller_thread);
}

TEST(QueryKillerTest, DestroyingItSendsWhatIsQueued) {
  std::atomic<int> sent{0};
  std::shared_ptr<QueryKiller::Ticket> tickets[3];
  {
    QueryKiller killer([&](unsigned long) { ++sent; });
    for (auto& t : tickets) t = killer.Request(1);
  }
  for (auto& t : tickets) t->Wait();
  EXPECT_EQ(sent, 3);
}

}  // namespace
}  // namespace kez

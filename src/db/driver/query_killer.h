// QueryKiller: sends the kills of cancelled statements from a thread of its
// own. A context is often cancelled on a thread that must not wait (an I/O
// thread of the HTTP server), while a kill opens a connection to the server
// and may take seconds; so cancelling only queues the kill here, and the
// statement's owner waits for it before it reuses the connection.
// Thread-safe; its thread takes no signals. Destroying the killer sends what
// is queued, then stops.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kez {

class QueryKiller {
 public:
  // The kill of one statement: done once it was sent, or could not be.
  class Ticket {
   public:
    void Wait();

   private:
    friend class QueryKiller;
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
  };

  // `kill` sends the kill of the statement running on a connection, given
  // the connection's server-side thread id.
  explicit QueryKiller(std::function<void(unsigned long)> kill);
  ~QueryKiller();
  QueryKiller(const QueryKiller&) = delete;
  QueryKiller& operator=(const QueryKiller&) = delete;

  // Queues a kill and returns at once.
  std::shared_ptr<Ticket> Request(unsigned long thread_id);

 private:
  void Run();

  const std::function<void(unsigned long)> kill_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::pair<unsigned long, std::shared_ptr<Ticket>>> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace kez

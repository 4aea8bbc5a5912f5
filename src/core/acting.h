// Who the work on this thread is done for, so that the database can record it
// beside each change (the connection's @kez_actor and @kez_change_kind, which
// the change history's triggers read). The router puts a request's account in
// force while its handler runs; a restore from the history marks its writes
// as restorations. Per thread: a handler's statements run on its own thread.
#pragma once

#include <cstdint>

namespace kez {

struct Acting {
  int32_t account_id = 0;  // 0: nobody signed in (open mode, or work of the server itself)
  bool restoring = false;  // the writes put back what the history holds
  // The statements change no recorded row (the sign-in check's look-ups):
  // whatever the connection holds may stay, which saves a round trip.
  bool records_nothing = false;

  bool operator==(const Acting&) const = default;
};

// What is in force on this thread now.
const Acting& CurrentActing();

// Puts `acting` in force on this thread until destroyed, then what was before.
class ActingScope {
 public:
  explicit ActingScope(Acting acting);
  ~ActingScope();
  ActingScope(const ActingScope&) = delete;
  ActingScope& operator=(const ActingScope&) = delete;

 private:
  Acting previous_;
};

}  // namespace kez

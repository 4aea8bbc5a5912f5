/*
 * Keeps the Acting in force in a thread-local; ActingScope saves the value before it and restores
 * it when destroyed, so nested scopes unwind in order.
 */
#include "core/acting.h"

namespace kez {

namespace {
// Starts default-constructed on each thread: account 0, not restoring.
thread_local Acting current_acting;
}  // namespace

const Acting& CurrentActing() { return current_acting; }

ActingScope::ActingScope(Acting acting) : previous_(current_acting) { current_acting = acting; }

ActingScope::~ActingScope() { current_acting = previous_; }

}  // namespace kez

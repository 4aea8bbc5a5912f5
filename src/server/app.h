// The start-up sequence of the server: settings, database pool, the shared
// data-access object, handler objects, routes, and serving; then, on SIGTERM
// or SIGINT, the orderly stop. Returns only by ending the process: a start-up
// failure logs its fatal line and exits 1, a stop exits 0.
#pragma once

namespace kez {

[[noreturn]] void RunServer();

}  // namespace kez

// The start-up sequence of the server: settings, database pool, the shared
// data-access object, handler objects, routes, and serving. Returns only by
// ending the process: a start-up failure logs its fatal line and exits 1.
#pragma once

namespace kez {

[[noreturn]] void RunServer();

}  // namespace kez

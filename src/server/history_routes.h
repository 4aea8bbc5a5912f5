// The routes of the change history: its JSON, the panel of record pages and
// putting a change back (read-only accounts may read, not put back).
#pragma once

#include "handlers/history.h"
#include "http/router.h"

namespace kez {

// The handler must outlive the router.
void RegisterHistoryRoutes(http::Router& r, HistoryHandler& h);

}  // namespace kez

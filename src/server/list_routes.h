// Routes of the list pages' helpers: row counts for the pagers and CSV
// downloads of the lists. No route of the main table matches these paths,
// so they are registered after it and change nothing it answers.
#pragma once

#include "handlers/list_tools.h"
#include "http/router.h"

namespace kez {

// The handler must outlive the router.
void RegisterListRoutes(http::Router& r, ListToolsHandler& h);

}  // namespace kez

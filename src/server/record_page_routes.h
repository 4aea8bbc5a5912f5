// Routes of the pages that show how records hang together (customer panels,
// principles and their attachments, attachment downloads, picker lists).
// Every path here is one that no route of the main table matches, so they
// are registered after it and change nothing it answers.
#pragma once

#include "handlers/record_pages.h"
#include "http/router.h"

namespace kez {

// The handler must outlive the router.
void RegisterRecordPageRoutes(http::Router& r, RecordPagesHandler& h);

}  // namespace kez

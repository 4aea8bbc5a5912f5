// Routes of the list pages' helpers: row counts for the pagers, CSV
// downloads of the lists, the filtered and sorted views of a list, and the
// ranked rows of the pickers. No route of the main table matches
// these paths, so they are registered after it and change nothing it answers.
#pragma once

#include "handlers/list_tools.h"
#include "handlers/list_views.h"
#include "handlers/pickers.h"
#include "handlers/record_list_views.h"
#include "http/router.h"

namespace kez {

// The handlers must outlive the router.
void RegisterListRoutes(http::Router& r, ListToolsHandler& h, ListViewsHandler& views,
                        PickerHandler& pickers);

// The customer, product and purchase-order views, their filters, counts and
// the customer view's file; registered before RegisterListRoutes, whose
// /lists/{list}, /counts/{list} and /export/{file} would match them too.
void RegisterRecordListRoutes(http::Router& r, RecordListViewsHandler& views, ListToolsHandler& tools);

}  // namespace kez

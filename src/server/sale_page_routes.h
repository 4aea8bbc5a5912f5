// The routes of the sale chain's page fragments (/sales/...).
#pragma once

#include "handlers/sale_pages.h"
#include "http/router.h"

namespace kez {

void RegisterSalePageRoutes(http::Router& r, SalePagesHandler& pages);

}  // namespace kez

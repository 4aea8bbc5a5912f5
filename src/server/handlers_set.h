// The handler objects, made once at start-up in a fixed order and shared by
// every request until the process ends.
#pragma once

#include <memory>

#include "handlers/customers.h"
#include "handlers/enquiry.h"
#include "handlers/products.h"
#include "handlers/purchase_orders.h"

namespace kez {

class Queries;

struct Handlers {
  std::unique_ptr<CustomerHandler> customer;
  std::unique_ptr<ProductHandler> product;
  std::unique_ptr<PurchaseOrderHandler> purchase_order;
  std::unique_ptr<EnquiryHandler> enquiry;
};

// Builds every handler object over the shared Queries.
Handlers NewHandlers(Queries& queries);

}  // namespace kez

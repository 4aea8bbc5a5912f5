// The handler objects, made once at start-up in a fixed order and shared by
// every request until the process ends.
#pragma once

#include <memory>

#include "handlers/customers.h"

namespace kez {

class Queries;

struct Handlers {
  std::unique_ptr<CustomerHandler> customer;
};

// Builds every handler object over the shared Queries.
Handlers NewHandlers(Queries& queries);

}  // namespace kez

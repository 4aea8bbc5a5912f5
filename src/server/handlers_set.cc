#include "server/handlers_set.h"

namespace kez {

Handlers NewHandlers(Queries& queries) {
  Handlers h;
  h.customer = NewCustomerHandler(queries);
  return h;
}

}  // namespace kez

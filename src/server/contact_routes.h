// The routes of a customer's contacts, the forms' starting values for a
// customer, the ABN check and the GST countries (handlers/customer_contacts.h).
#pragma once

#include "handlers/customer_contacts.h"
#include "http/router.h"

namespace kez {

void RegisterContactRoutes(http::Router& r, ContactsHandler& h);

}  // namespace kez

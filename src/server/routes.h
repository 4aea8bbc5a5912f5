// The route table: every path the server answers, in registration order.
// Order matters: routes are tried first to last, and a literal segment is
// registered before a variable that competes with it at the same position.
#pragma once

#include "http/router.h"

namespace kez {

struct Handlers;
class DocumentDeskHandler;
class SalesApiHandler;

// Registers the file mounts, the API subrouter and every root route on `r`.
// The handler objects must outlive the router.
void RegisterRoutes(http::Router& r, Handlers& h);

// The document pages' forms and fragments (/document_desk/...), registered
// by RegisterRoutes after every route of the table.
void RegisterDocumentDeskRoutes(http::Router& r, DocumentDeskHandler& desk);

// The sale chain's JSON routes on the API subrouter, registered by
// RegisterRoutes after the fixed ones.
void RegisterSalesApiRoutes(http::Router& api, SalesApiHandler& sales);

// GET /api/v1/health: answers {"status":"ok"} whatever the database state.
void HealthCheck(http::Request& req, http::ResponseWriter& w);

}  // namespace kez

// The routes of the settings page and its JSON, and of sending documents by
// e-mail. Registered after the sale page routes; none of their paths is
// matched by an earlier pattern.
#pragma once

#include "handlers/document_send.h"
#include "handlers/settings.h"
#include "http/router.h"

namespace kez {

void RegisterSettingsRoutes(http::Router& r, SettingsHandler& settings, DocumentSendHandler& send);

}  // namespace kez

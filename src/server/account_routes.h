// Routes of signing in and of accounts, and the sign-in check put in front
// of every route. No route of the main table matches these paths, so they
// are registered after it and change nothing it answers.
#pragma once

#include "handlers/account_pages.h"
#include "handlers/sign_in_gate.h"
#include "http/router.h"

namespace kez {

// The session settings of the environment: SESSION_IDLE_TIMEOUT,
// SESSION_MAX_AGE (whole seconds) and SECURE_COOKIE (0 or 1); stops the
// start-up with a message when one is malformed.
SignInSettings SignInSettingsFromEnv();

// Registers the account routes on `r` and makes `gate` the gate of every
// route of `r`. The handler and gate must outlive the router.
void RegisterAccountRoutes(http::Router& r, AccountPagesHandler& h, SignInGate& gate);

}  // namespace kez

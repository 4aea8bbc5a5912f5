// The account commands of kez-admin (create-user, create-token,
// reset-password; see admin/commands.h). A password is read from the first
// line of the input, with echo off when it is a terminal; it is never
// printed. Returns the exit status: 0 done, 1 failed.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "db/driver/dbtx.h"

namespace kez::admin {

bool IsAccountCommand(std::string_view command);
// Whether the arguments have the form of their command.
bool AccountUsageOk(std::span<const std::string> args);
int RunAccountCommand(DBTX& db, std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err);

}  // namespace kez::admin

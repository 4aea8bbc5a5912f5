// The commands of kez-admin, the administration program installed beside
// kez-server. It reads the same DB_* settings as the server (the environment,
// completed from a .env file in the working directory):
//
//   kez-admin migrate            apply the migrations the database lacks, one
//                                line per migration applied
//   kez-admin migrate --status   list the migrations applied (with their time)
//                                and those pending
//
// Output goes to out, failures and usage to err. Returns the exit status: 0
// done, 1 failed, 2 wrong usage.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace kez::admin {

int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace kez::admin

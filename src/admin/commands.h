// The commands of kez-admin, the administration program installed beside
// kez-server. It reads the same DB_* settings as the server (the environment,
// completed from a .env file in the working directory):
//
//   kez-admin migrate            apply the migrations the database lacks, one
//                                line per migration applied
//   kez-admin migrate --status   list the migrations applied (with their time)
//                                and those pending
//   kez-admin create-user NAME --role administrator|staff|read-only
//                                make an account; its password is the first
//                                line of `in` (not echoed on a terminal)
//   kez-admin create-token NAME TOKEN-NAME [--role ROLE]
//                                make an API token of the account (by default
//                                of the account's role); the token alone is
//                                the last line of out, and is shown only there
//   kez-admin reset-password NAME
//                                a new password from `in`; the account's
//                                sessions end, and a disabled account is
//                                enabled again (the way back in when the last
//                                administrator's password is lost)
//
// Output goes to out, failures and usage to err. Returns the exit status: 0
// done, 1 failed, 2 wrong usage.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace kez::admin {

int Run(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace kez::admin

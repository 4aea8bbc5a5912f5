// The database settings of the environment (DB_HOST … DB_TLS_*), read the
// same way by the server and by kez-admin.
#pragma once

#include "db/driver/pool.h"

namespace kez {

// The connection settings; stops the program with a message naming the
// setting when one is malformed (a TLS file that cannot be read, a DB_TLS
// value that is not 0 or 1).
DbConfig DatabaseSettings();

}  // namespace kez

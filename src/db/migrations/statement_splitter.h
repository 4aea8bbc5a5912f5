// Splits the text of a migration file into the statements it holds, so that
// each can be sent on its own (the connection pool runs one prepared
// statement at a time). A ';' ends a statement unless it stands inside a
// quoted string ('...' or "...", with backslash and doubled-quote escapes), a
// quoted name (`...`) or a comment (-- to the end of the line, # to the end
// of the line, /* ... */). There is no DELIMITER command, so a file cannot
// define a stored program whose body holds ';'. Pure function, thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace kez::migrations {

// The statements of sql in order, each without its ';', without the comments
// and blanks before it and without trailing blanks; comments inside a
// statement stay. Pieces that hold only comments and blanks are dropped. A
// string, name or block comment left open at the end is an error naming the
// line where it began.
Result<std::vector<std::string>> SplitStatements(std::string_view sql);

}  // namespace kez::migrations

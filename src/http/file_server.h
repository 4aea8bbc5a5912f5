// Serves the files of one directory under a URL prefix: content type from the
// file name, Last-Modified with If-Modified-Since (304), single byte ranges
// (206, or 416 when unsatisfiable), a directory answered by its index.html or
// a plain listing, and 404 for anything missing. Nothing outside the directory
// can be reached, neither by ".." nor through symbolic links pointing out.
#pragma once

#include <string>

#include "http/router.h"

namespace kez::http {

// A handler for Router::Mount(prefix, ...): the request path minus `prefix`
// names a file under `dir` (relative to the working directory).
HandlerFunc FileServer(std::string prefix, std::string dir);

}  // namespace kez::http

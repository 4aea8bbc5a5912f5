// One HTTP request as the handlers see it: method, path, query, headers, the
// path variables the router matched, either the whole body or, on routes that
// stream their body, a reader for it, and the context that the server cancels
// when the client goes away (statements run under it). Owned by the one
// request thread; only the server cancels its context, from another.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/context.h"
#include "http/body_reader.h"
#include "http/headers.h"

namespace kez::http {

// Who sends a request, as the sign-in check found it: the account, the users
// row it acts as (what documents name), its name and the role in force (for
// an API token, the lesser of the token's and its account's).
struct Actor {
  int32_t account_id = 0;
  int32_t user_id = 0;
  std::string username;
  std::string role;  // "administrator", "staff" or "read-only"
  bool by_token = false;
};

struct Request {
  std::string method;     // "GET", "POST", ...
  std::string target;     // as sent: path and query
  std::string path;       // percent-decoded path
  std::string raw_query;  // the text after '?', undecoded
  Headers headers;
  std::string body;  // whole body, unless `body_reader` is set
  std::unique_ptr<BodyReader> body_reader;
  std::map<std::string, std::string, std::less<>> vars;  // path variables by name
  std::string remote_address;                            // the peer's IP address, "" when unknown
  // Set by the sign-in check for a signed-in user or an API token; empty
  // while no sign-in is set up (everything open) and on open routes.
  std::optional<Actor> actor;
  // Shared with the connection that reads the request, which cancels it.
  std::shared_ptr<Context> ctx = std::make_shared<Context>();

  const Context& context() const { return *ctx; }

  // The path variable `name`, or "" when the route has none of that name.
  std::string_view Var(std::string_view name) const {
    auto it = vars.find(name);
    return it == vars.end() ? std::string_view() : std::string_view(it->second);
  }
};

}  // namespace kez::http

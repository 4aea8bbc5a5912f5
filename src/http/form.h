// Reading URL-encoded forms and media types. A form gathers the fields of a
// URL-encoded body (POST, PUT and PATCH with that content type) and of the
// query string; a field in both is taken from the body, and of a field given
// several times the first value counts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "http/request.h"

namespace kez::http {

// Largest URL-encoded body that is read (10 MiB).
inline constexpr size_t kMaxFormBody = 10 << 20;
// Most fields a form (body and query together) or a query string may have;
// beyond it the form is refused.
inline constexpr size_t kMaxFormFields = 10000;

using Values = std::vector<std::pair<std::string, std::string>>;

// Parses "a=1&b=x+y" into pairs in order. On a malformed part (a bad %
// escape, a ';') the other pairs are kept and `error` tells the first fault.
// Parsing stops after `max_fields` pairs, with `error` saying there were too many.
Values ParseQuery(std::string_view text, std::string* error, size_t max_fields = kMaxFormFields);

// The first value of `key`, or "" when there is none.
std::string_view FirstValue(const Values& values, std::string_view key);

struct MediaType {
  std::string type;                           // lower case, e.g. "multipart/form-data"
  std::map<std::string, std::string> params;  // keys lower case
};
// Parses a Content-Type value; nullopt with `error` set when it cannot be parsed.
std::optional<MediaType> ParseMediaType(std::string_view text, std::string* error);

class Form {
 public:
  // Reads the request's form; the error (its message is for the client) tells
  // a bad body, query string or content type.
  Error Parse(const Request& req);
  // The first value of `key` (body before query), or "" when missing.
  std::string_view Get(std::string_view key) const { return FirstValue(values_, key); }
  // Whether the form has the field at all (an empty value counts).
  bool Has(std::string_view key) const;

 private:
  Values values_;
};

// The query parameter `key` of a request, or "" (malformed queries read as far as they go).
std::string QueryValue(const Request& req, std::string_view key);

}  // namespace kez::http

// The JSON reader: decodes a request body into a record through the record's
// description. Only the first JSON value of the body is read. Members match
// keys exactly, failing that without regard to case; unknown members are
// ignored; null or a missing member leaves the field as it was. A value of
// the wrong JSON type fails the whole decoding with a message that names the
// member; so does nesting deeper than kMaxDepth. The time taken grows with
// the body's length, and only the members that name a field are kept, so a
// body of many keys costs no more than its length. A cancelled context stops
// the parse with Canceled(). Thread-safe; never throws.
#pragma once

#include <string_view>

#include "core/context.h"
#include "core/error.h"
#include "core/record.h"

namespace kez::json {

inline constexpr int kMaxDepth = 64;

// Fields not mentioned in body keep their values; on failure the record may
// be partly filled. `ctx` is the request's: when its client leaves, the
// parse stops.
Error Decode(std::string_view body, const RecordInfo& info, void* record,
             const Context& ctx = Context::Background());

template <class R>
Error Decode(std::string_view body, R* record, const Context& ctx = Context::Background()) {
  return Decode(body, R::Info(), record, ctx);
}

}  // namespace kez::json

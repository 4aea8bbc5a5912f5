// The JSON reader: decodes a request body into a record through the record's
// description. Only the first JSON value of the body is read. Members match
// keys exactly, failing that without regard to case; unknown members are
// ignored; null or a missing member leaves the field as it was. A value of
// the wrong JSON type fails the whole decoding with a message that names the
// member; so does nesting deeper than kMaxDepth. Thread-safe; never throws.
#pragma once

#include <string_view>

#include "core/error.h"
#include "core/record.h"

namespace kez::json {

inline constexpr int kMaxDepth = 64;

// Fields not mentioned in body keep their values; on failure the record may
// be partly filled.
Error Decode(std::string_view body, const RecordInfo& info, void* record);

template <class R>
Error Decode(std::string_view body, R* record) {
  return Decode(body, R::Info(), record);
}

}  // namespace kez::json

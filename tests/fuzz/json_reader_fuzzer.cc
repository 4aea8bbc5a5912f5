// The JSON reader over any body, into a record with a field of every kind. A
// body that decodes, written out by the JSON writer and decoded again into a
// fresh record, gives the same record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/record.h"
#include "fuzz_check.h"
#include "json/reader.h"
#include "json/writer.h"

namespace {

#define FUZZ_RECORD_FIELDS(X)                   \
  X(int32_t, id, "ID")                          \
  X(int8_t, small, "Small")                     \
  X(bool, flag, "Flag")                         \
  X(std::string, name, "Name")                  \
  X(kez::Timestamp, created, "Created")         \
  X(kez::DocumentsType, type, "Type")           \
  X(kez::UsersType, role, "Role")               \
  X(kez::NullableString, note, "Note")          \
  X(kez::NullableInt32, count, "Count")         \
  X(kez::NullableBool, open, "Open")            \
  X(kez::NullableTime, due, "Due")              \
  X(kez::RawValue, raw, "Raw")                  \
  X(std::optional<std::string>, title, "Title") \
  X(std::optional<int32_t>, quantity, "Quantity")

struct FuzzRecord {
  KEZ_RECORD(FuzzRecord, FUZZ_RECORD_FIELDS)
};
KEZ_DESCRIBE(FuzzRecord, FUZZ_RECORD_FIELDS)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  FuzzRecord record;
  kez::Error err = kez::json::Decode(body, &record);
  if (!err.ok()) {
    FUZZ_CHECK(err.message().starts_with("json: "), "errors say where they come from");
    return 0;
  }
  std::string again = kez::json::Marshal(record);
  FuzzRecord reread;
  err = kez::json::Decode(again, &reread);
  FUZZ_CHECK(err.ok(), "the writer's output decodes");
  FUZZ_CHECK(reread == record, "a written record decodes to itself");
  return 0;
}

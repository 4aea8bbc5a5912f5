// The JSON writer: records (driven by their descriptions), lists of records
// and small objects that handlers assemble, appended straight to a string
// without an intermediate document. Every member of a record is written, in
// field order; nullable values as two-member objects; timestamps in RFC 3339
// with the fraction trimmed; <, >, &, U+2028 and U+2029 escaped; invalid
// UTF-8 replaced by U+FFFD. A Writer is used by one thread; nothing throws.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"
#include "core/timestamp.h"

namespace kez::json {

// Appends one JSON string literal (quotes included) for text.
void AppendString(std::string_view text, std::string* out);

class Writer {
 public:
  explicit Writer(std::string* out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The next member's key; its value follows.
  void Key(std::string_view key);

  void String(std::string_view value);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();
  void Time(const Timestamp& value);
  // JSON text that is already encoded.
  void Raw(std::string_view json);
  // A field of a record, by its kind.
  void Field(FieldRef field);
  void Record(const RecordInfo& info, const void* record);

  template <class R>
  void Record(const R& record) {
    Record(R::Info(), &record);
  }
  // A list of records; [] when empty.
  template <class R>
  void List(const std::vector<R>& records) {
    BeginArray();
    for (size_t i = 0; i < records.size(); ++i) {
      size_t before = out_->size();
      Record(R::Info(), &records[i]);
      if (i == 0 && records.size() > 1) ReserveForList(out_->size() - before, records.size() - 1);
    }
    EndArray();
  }

 private:
  void Separate();
  void ReserveForList(size_t first_record_bytes, size_t records_left);
  std::string* out_;
  bool need_comma_ = false;
};

// One record, or a list of records, as JSON text.
template <class R>
std::string Marshal(const R& record) {
  std::string out;
  Writer(&out).Record(record);
  return out;
}
template <class R>
std::string Marshal(const std::vector<R>& records) {
  std::string out;
  Writer(&out).List(records);
  return out;
}

// An object that a handler puts together, such as {"id":5}. Members come out
// in ascending byte order of their keys, whatever order they were set in; a
// key set twice keeps its last value.
class Object {
 public:
  Object& SetInt(std::string key, int64_t value);
  Object& SetString(std::string key, std::string_view value);
  Object& SetBool(std::string key, bool value);
  Object& SetNull(std::string key);
  // value must be complete JSON text (for example a Marshal result).
  Object& SetRaw(std::string key, std::string value);

  std::string ToJson() const;

 private:
  std::map<std::string, std::string> members_;  // key -> encoded value
};

}  // namespace kez::json

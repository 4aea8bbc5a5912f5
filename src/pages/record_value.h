// Records of the data layer as template values: any record with a field
// description (core/record.h) reads by field name (.Name, .PrincipleID), and
// its nullable members as objects (.Valid, .String, .Int32, .Bool, .Time).
// Borrow* keep a pointer: the record or vector must outlive the execution.
// The value-taking forms own a copy, shared by every copy of the Value.
#pragma once

#include <memory>
#include <vector>

#include "core/record.h"
#include "templates/value.h"

namespace kez::templates {

// Reads the fields of any record described by a RecordInfo.
class RecordType : public ObjectType {
 public:
  explicit RecordType(const RecordInfo& info) : info_(info) {}
  std::string_view Name() const override { return info_.name; }
  size_t FieldCount() const override { return info_.fields.size(); }
  std::string_view FieldName(size_t i) const override { return info_.fields[i].name; }
  Value Field(const void* record, size_t i) const override;
  int FindField(std::string_view name) const override;

 private:
  const RecordInfo& info_;
};

// The value of one field reference (a member of a record).
Value FieldValue(const FieldRef& field);

template <class R>
const RecordType& RecordTypeOf() {
  static const RecordType kType(Describe<R>());
  return kType;
}

template <class R>
class RecordVectorType : public ListType {
 public:
  size_t Size(const void* list) const override { return static_cast<const std::vector<R>*>(list)->size(); }
  Value At(const void* list, size_t i) const override {
    return Value::Object(&RecordTypeOf<R>(), &(*static_cast<const std::vector<R>*>(list))[i]);
  }
};

template <class R>
const ListType& RecordVectorTypeOf() {
  static const RecordVectorType<R> kType;
  return kType;
}

template <class R>
Value BorrowRecord(const R& record) {
  return Value::Object(&RecordTypeOf<R>(), &record);
}
template <class R>
Value BorrowRecord(const R&& record) = delete;  // a temporary would not outlive the Value

template <class R>
Value RecordValue(R record) {
  auto owned = std::make_shared<const R>(std::move(record));
  const R* ptr = owned.get();
  return Value::Object(&RecordTypeOf<R>(), ptr, std::move(owned));
}

template <class R>
Value BorrowRecords(const std::vector<R>& records) {
  return Value::List(&RecordVectorTypeOf<R>(), &records);
}
template <class R>
Value BorrowRecords(const std::vector<R>&& records) = delete;

template <class R>
Value RecordsValue(std::vector<R> records) {
  auto owned = std::make_shared<const std::vector<R>>(std::move(records));
  const std::vector<R>* ptr = owned.get();
  return Value::List(&RecordVectorTypeOf<R>(), ptr, std::move(owned));
}

}  // namespace kez::templates

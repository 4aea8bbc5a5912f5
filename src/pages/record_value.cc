/*
 * Turns record fields into template Values. FieldValue switches on a field's kind: plain members
 * become scalar or borrowed-text Values, and nullable members become objects typed by one of the
 * static NullableType adapters. RecordType reads each field of a record described by its
 * RecordInfo through FieldValue.
 */
#include "pages/record_value.h"

namespace kez::templates {

namespace {

// A nullable member: its value field and Valid, in that order.
template <class N>
class NullableType : public ObjectType {
 public:
  // name and value_field are held as string_views, so they must outlive the adapter; every
  // instance below passes string literals.
  NullableType(std::string_view name, std::string_view value_field, Value (*get)(const N&))
      : name_(name), value_field_(value_field), get_(get) {}
  std::string_view Name() const override { return name_; }
  size_t FieldCount() const override { return 2; }
  std::string_view FieldName(size_t i) const override { return i == 0 ? value_field_ : "Valid"; }
  // object must point to an N; index 0 goes through get_, and any other index reads Valid.
  Value Field(const void* object, size_t i) const override {
    const N& n = *static_cast<const N*>(object);
    return i == 0 ? get_(n) : Value(n.Valid);
  }

 private:
  std::string_view name_;
  std::string_view value_field_;
  Value (*get_)(const N&);
};

// Text and byte members are borrowed, so the Value points into the record, which must outlive it.
const NullableType<NullableString> kNullableString("NullableString", "String", [](const NullableString& n) {
  return Value::Borrowed(n.String);
});
const NullableType<NullableInt32> kNullableInt32("NullableInt32", "Int32",
                                                 [](const NullableInt32& n) { return Value(n.Int32); });
const NullableType<NullableBool> kNullableBool("NullableBool", "Bool",
                                               [](const NullableBool& n) { return Value(n.Bool); });
const NullableType<NullableTime> kNullableTime("NullableTime", "Time",
                                               [](const NullableTime& n) { return Value(n.Time); });
const NullableType<RawValue> kRawValue("RawValue", "Bytes",
                                       [](const RawValue& n) { return Value::Borrowed(n.Bytes); });

template <class T>
const T& As(const FieldRef& f) {
  return *static_cast<const T*>(f.ptr);
}

}  // namespace

Value FieldValue(const FieldRef& f) {
  switch (f.kind) {
    case FieldKind::kInt32: return Value(As<int32_t>(f));
    // An int8 is widened to int64_t explicitly, while an int32 goes to the Value constructor as it
    // is.
    case FieldKind::kInt8: return Value(static_cast<int64_t>(As<int8_t>(f)));
    case FieldKind::kBool: return Value(As<bool>(f));
    case FieldKind::kText: return Value::Borrowed(As<std::string>(f));
    case FieldKind::kTimestamp: return Value(As<Timestamp>(f));
    case FieldKind::kDocumentsType: return Value::Borrowed(As<DocumentsType>(f).value);
    case FieldKind::kUsersType: return Value::Borrowed(As<UsersType>(f).value);
    case FieldKind::kNullableString: return Value::Object(&kNullableString, f.ptr);
    case FieldKind::kNullableInt32: return Value::Object(&kNullableInt32, f.ptr);
    case FieldKind::kNullableBool: return Value::Object(&kNullableBool, f.ptr);
    case FieldKind::kNullableTime: return Value::Object(&kNullableTime, f.ptr);
    case FieldKind::kRaw: return Value::Object(&kRawValue, f.ptr);
    case FieldKind::kOptionalText: {
      const auto& o = As<std::optional<std::string>>(f);
      // An empty optional becomes the nil Value.
      return o ? Value::Borrowed(*o) : Value();
    }
    case FieldKind::kOptionalInt32: {
      const auto& o = As<std::optional<int32_t>>(f);
      return o ? Value(*o) : Value();
    }
  }
  // Reached only for a kind outside the cases above; it yields nil.
  return Value();
}

Value RecordType::Field(const void* record, size_t i) const { return FieldValue(info_.fields[i].In(record)); }

int RecordType::FindField(std::string_view name) const {
  const FieldInfo* f = info_.FindByName(name);
  // The field's index is its offset within fields, or -1 when the name is unknown.
  return f ? static_cast<int>(f - info_.fields.data()) : -1;
}

}  // namespace kez::templates

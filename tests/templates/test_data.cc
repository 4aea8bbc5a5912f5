/*
 * Implements the shared template-test helpers: a Person type exposed to templates, sample page
 * data, and a parse-then-execute render wrapper. PersonType maps field indexes to a Person's
 * members and hands Tags to a TagList that reads the Person's vector of Values. SampleData builds
 * its Map on the first call and returns the same object afterwards. ExpectRenders feeds each case
 * through Render and checks both error and output.
 */
#include "templates/test_data.h"

#include <gtest/gtest.h>

namespace kez::templates::testing {

namespace {

class PersonType : public ObjectType {
 public:
  std::string_view Name() const override { return "Person"; }
  size_t FieldCount() const override { return 3; }
  std::string_view FieldName(size_t i) const override {
    // The order here must match Field: 0 is Name, 1 is Age, 2 is Tags.
    static constexpr std::string_view kNames[] = {"Name", "Age", "Tags"};
    return kNames[i];
  }
  Value Field(const void* object, size_t i) const override {
    const auto* p = static_cast<const Person*>(object);
    if (i == 0) return Value::Borrowed(p->name);
    if (i == 1) return Value(p->age);
    // Any index other than 0 or 1 ends up here, so it returns Tags.
    return Value::List(&Tags(), &p->tags);
  }

 private:
  class TagList : public ListType {
   public:
    size_t Size(const void* list) const override {
      return static_cast<const std::vector<Value>*>(list)->size();
    }
    Value At(const void* list, size_t i) const override {
      return (*static_cast<const std::vector<Value>*>(list))[i];
    }
  };
  // A function-local static gives every Tags list value the same TagList instance, which lasts to
  // program end.
  static const TagList& Tags() {
    static const TagList tags;
    return tags;
  }
};

const PersonType kPersonType;

}  // namespace

Value PersonValue(const Person& p) { return Value::Object(&kPersonType, &p); }

const Map& SampleData() {
  // The Persons are heap-allocated and never deleted, so the Person values in the map, which
  // borrow them, keep pointing at live objects.
  static const Person* ann = new Person{"Ann", 30, {Value("x"), Value("y")}};
  static const Person* bob = new Person{"Bob", 25, {}};
  static const Map* data = [] {
    auto* m = new Map;
    m->Set("Str", "hello");
    m->Set("Int", 42);
    m->Set("Neg", -7);
    m->Set("Float", 2.5);
    m->Set("True", true);
    m->Set("False", false);
    m->Set("Nil", Value());
    m->Set("Empty", "");
    m->Set("List", std::vector<Value>{"a", "b", "c"});
    m->Set("EmptyList", std::vector<Value>{});
    Map inner;
    inner.Set("x", 1);
    inner.Set("y", 2);
    m->Set("Map", std::move(inner));
    m->Set("Person", PersonValue(*ann));
    m->Set("People", std::vector<Value>{PersonValue(*ann), PersonValue(*bob)});
    m->Set("Html", "<b>bold</b>");
    m->Set("When", Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 0}));
    return m;
  }();
  return *data;
}

Rendered Render(std::string_view text, const Value& data, TemplateSet::Escaping escaping,
                const FunctionMap& functions) {
  TemplateSet set("t", functions, escaping);
  Rendered r;
  Error err = set.Parse("t", text);
  // Finish runs only after a clean parse; a load error returns with empty output.
  if (err.ok()) err = set.Finish();
  if (!err.ok()) {
    r.error = err.message();
    return r;
  }
  // On an execution error, r.out keeps whatever was written before the failure, which is what
  // RenderCase::want checks.
  err = set.Execute(StringSink(&r.out), "t", data);
  if (!err.ok()) r.error = err.message();
  return r;
}

void ExpectRenders(const std::vector<RenderCase>& cases, const Value& data, TemplateSet::Escaping escaping,
                   const FunctionMap& functions) {
  for (const RenderCase& c : cases) {
    Rendered r = Render(c.text, data, escaping, functions);
    if (c.error) {
      EXPECT_NE(r.error.find(c.error), std::string::npos)
          << c.name << ": " << c.text << "\n  error: " << r.error << "\n  out: " << r.out;
    } else {
      EXPECT_EQ(r.error, "") << c.name << ": " << c.text;
    }
    // This output check is independent of the error check, so a failing case can also pin its
    // partial output.
    if (c.want) {
      EXPECT_EQ(r.out, c.want) << c.name << ": " << c.text;
    }
  }
}

}  // namespace kez::templates::testing

#include "handlers/countries.h"

#include "handlers/shapes.h"

// The body of a country create or update: the name alone.
#define KEZ_COUNTRY_BODY_FIELDS(X) X(std::string, name, "Name")

namespace kez {

// Outside the unnamed namespace like the other request records: there its
// unused comparison would be an unused function.
struct CountryBody {
  KEZ_RECORD(CountryBody, KEZ_COUNTRY_BODY_FIELDS)
};
KEZ_DESCRIBE(CountryBody, KEZ_COUNTRY_BODY_FIELDS)

namespace {

constexpr RecordTexts kTexts{"Invalid country ID", "Country not found"};
constexpr CreateNotices kNotices{"country-not-created", "country-created"};

void FillFromForm(const http::Form& form, CountryBody* body) { body->name = form.Get("name"); }

}  // namespace

std::unique_ptr<CountryHandler> NewCountryHandler(Queries& queries, const TemplateManager& tmpl) {
  return std::make_unique<CountryHandler>(queries, tmpl);
}

void CountryHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListCountries(ctx, p); });
}

void CountryHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.GetCountry(ctx, id); });
}

void CountryHandler::Create(http::Request& req, http::ResponseWriter& w) {
  // The form is read (and must be readable) either way, but a JSON body
  // replaces it entirely: a body without "name" gives the empty name.
  CountryBody body;
  bool json = IsJSONBody(req);
  auto fill = [json](const http::Form& form, CountryBody* b) {
    if (!json) FillFromForm(form, b);
  };
  if (!ReadFormThenJSON(req, w, &body, fill)) return;
  AnswerCreate(req, w, tmpl_, kNotices,
               [&](const Context& ctx) { return queries_.CreateCountry(ctx, body.name); });
}

void CountryHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeFormOrJSONUpdate<CountryBody>(req, w, kTexts, FillFromForm,
                                     [&](const Context& ctx, int32_t id, const CountryBody& body) {
                                       return queries_.UpdateCountry(ctx, UpdateCountryParams{body.name, id});
                                     });
}

void CountryHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.DeleteCountry(ctx, id); });
}

void CountryHandler::CompleteCountry(http::Request& req, http::ResponseWriter& w) {
  std::string text = http::QueryValue(req, "term");
  if (text.empty()) text = http::QueryValue(req, "q");
  if (text.empty()) return WriteJSONText(w, 200, "[]");
  const Context& ctx = req.context();
  auto [countries, err] = queries_.SearchCountriesByName(ctx, text);
  if (!err.ok()) return WriteError(w, 500, err.message());
  std::vector<json::Object> items;
  items.reserve(countries.size());
  for (const Country& c : countries) {
    items.push_back(json::Object().SetInt("id", c.id).SetString("label", c.name).SetString("value", c.name));
  }
  WriteAssembledList(w, items);
}

}  // namespace kez

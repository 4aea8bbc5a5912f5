/*
 * Binds StatusHandler's operations to the shared shapes: each passes the status texts and a lambda
 * that runs its statement on queries_. Create and Update read form or JSON input through
 * FillFromForm. JsonList builds its own list of at most 100 statuses for the drop-downs, marking
 * the one whose id matches the path's selectedId.
 */
#include "handlers/statuses.h"

#include "handlers/shapes.h"

namespace kez {
namespace {

// The shapes answer 400 for an unreadable id and 404 for a missing status with these texts.
constexpr RecordTexts kTexts{"Invalid status ID", "Status not found"};
// Template names of the notices an htmx create answers with. Because the failure name is not
// empty, a failed insert shows a notice to htmx instead of a 500.
constexpr CreateNotices kNotices{"status-not-created", "status-created"};

// Name and colour from the form; an empty colour is no colour (NULL).
template <class Params>
void FillFromForm(const http::Form& form, Params* p) {
  // Serves both create and update params, which both have name and color fields.
  p->name = form.Get("name");
  std::string_view color = form.Get("color");
  // For example, colour "" stores NULL, while "#ff0000" is stored as valid text.
  p->color = NullableString{std::string(color), !color.empty()};
}

// The selected id; 0 (no status has it) when the text is not a number.
int64_t SelectedID(std::string_view text) { return ParseInt64Saturating(text).value_or(0); }

}  // namespace

std::unique_ptr<StatusHandler> NewStatusHandler(Queries& queries, const TemplateManager& tmpl) {
  return std::make_unique<StatusHandler>(queries, tmpl);
}

void StatusHandler::List(http::Request& req, http::ResponseWriter& w) {
  ServeList(req, w, [&](const Context& ctx, const PageParams& p) { return queries_.ListStatuses(ctx, p); });
}

void StatusHandler::Get(http::Request& req, http::ResponseWriter& w) {
  ServeGet(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.GetStatus(ctx, id); });
}

void StatusHandler::Create(http::Request& req, http::ResponseWriter& w) {
  CreateStatusParams params;
  // The form is read first and a JSON body decoded on top. AnswerCreate runs the lambda before
  // returning, so capturing `params` by reference is enough.
  if (!ReadFormThenJSON(req, w, &params, FillFromForm<CreateStatusParams>)) return;
  AnswerCreate(req, w, tmpl_, kNotices,
               [&](const Context& ctx) { return queries_.CreateStatus(ctx, params); });
}

void StatusHandler::Update(http::Request& req, http::ResponseWriter& w) {
  ServeFormOrJSONUpdate<UpdateStatusParams>(req, w, kTexts, FillFromForm<UpdateStatusParams>,
                                            [&](const Context& ctx, int32_t id, UpdateStatusParams& p) {
                                              // The id always comes from the path, replacing any
                                              // id the JSON body held.
                                              p.id = id;
                                              return queries_.UpdateStatus(ctx, p);
                                            });
}

void StatusHandler::Delete(http::Request& req, http::ResponseWriter& w) {
  ServeByID(req, w, kTexts, [&](const Context& ctx, int32_t id) { return queries_.DeleteStatus(ctx, id); });
}

void StatusHandler::JsonList(http::Request& req, http::ResponseWriter& w) {
  // For example, "7" marks status 7, and "abc" gives 0 and marks none.
  int64_t selected = SelectedID(req.Var("selectedId"));
  const Context& ctx = req.context();
  // One fixed page of 100 from offset 0: statuses beyond that do not appear in the drop-downs.
  auto [statuses, err] = queries_.ListStatuses(ctx, PageParams{100, 0});
  if (!err.ok()) return WriteError(w, 500, err.message());
  std::vector<json::Object> items;
  items.reserve(statuses.size());
  for (const Status& s : statuses) {
    items.push_back(json::Object()
                        .SetString("color", s.color.Valid ? s.color.String : "")
                        .SetInt("id", s.id)
                        .SetString("name", s.name)
                        .SetBool("selected", s.id == selected));
  }
  WriteAssembledList(w, items);
}

}  // namespace kez

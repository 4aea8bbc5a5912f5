// The name lists behind the forms' pickers: every principle, state, country,
// status, user and customer or product category as {"id":…,"name":…} (users also carry their "group", the
// kind of user, so that staff and contacts can be told apart), in the
// order of the statement that reads them.
#include <string>
#include <vector>

#include "handlers/record_pages.h"
#include "handlers/reply.h"
#include "json/writer.h"

namespace kez {
namespace {

json::Object Item(int32_t id, std::string_view name) {
  return json::Object().SetInt("id", id).SetString("name", name);
}

void WriteItems(http::ResponseWriter& w, const std::vector<json::Object>& items) {
  std::string out = "[";
  for (const json::Object& item : items) {
    if (out.size() > 1) out += ',';
    out += item.ToJson();
  }
  out += ']';
  WriteJSONText(w, 200, out);
}

// Runs `read` and turns each row into an item with `item`.
template <class Read, class ToItem>
void Serve(http::ResponseWriter& w, Read read, ToItem item) {
  auto [rows, err] = read();
  if (!err.ok()) return WriteError(w, 500, err.message());
  std::vector<json::Object> items;
  items.reserve(rows.size());
  for (const auto& row : rows) items.push_back(item(row));
  WriteItems(w, items);
}

std::string FullName(std::string_view first, std::string_view last) {
  std::string name(first);
  if (!name.empty() && !last.empty()) name += ' ';
  name += last;
  return name;
}

}  // namespace

void RecordPagesHandler::Lookup(http::Request& req, http::ResponseWriter& w) {
  std::string_view list = req.Var("list");
  const Context& ctx = req.context();
  if (list == "principles") {
    return Serve(
        w, [&] { return queries_.GetAllPrinciples(ctx); },
        [](const Principle& p) {
          return p.short_name.Valid && p.short_name.String != p.name
                     ? Item(p.id, p.name).SetString("short", p.short_name.String)
                     : Item(p.id, p.name);
        });
  }
  if (list == "states") {
    return Serve(
        w, [&] { return queries_.GetAllStates(ctx); }, [](const State& s) { return Item(s.id, s.name); });
  }
  if (list == "countries") {
    return Serve(
        w, [&] { return queries_.GetAllCountries(ctx); },
        [](const Country& c) { return Item(c.id, c.name); });
  }
  if (list == "statuses") {
    return Serve(
        w, [&] { return queries_.GetAllStatuses(ctx); },
        [](const GetAllStatusesRow& s) { return Item(s.id, s.name); });
  }
  if (list == "users") {
    return Serve(
        w, [&] { return queries_.GetAllUsers(ctx); },
        [](const GetAllUsersRow& u) {
          return Item(u.id, FullName(u.first_name, u.last_name)).SetString("group", u.type.value);
        });
  }
  if (list == "customer-categories" || list == "product-categories") {
    auto read = list == "customer-categories" ? &RecordLinks::ListCustomerCategories
                                              : &RecordLinks::ListProductCategories;
    return Serve(
        w, [&] { return (links_.*read)(ctx); }, [](const NamedRow& c) { return Item(c.id, c.name); });
  }
  WriteError(w, 404, "No such list");
}

}  // namespace kez

// The status operations through the running server: the selectable status
// list, colours that may be absent, and the form-or-JSON create and update.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::HttpReply;
using testing::LiveServerTest;

// Every test runs against the live server fixture, whose db_ handle lets a test seed the statuses
// table and read it back directly.
class StatusesTest : public LiveServerTest {
 protected:
  // Flattens every row to id:name:colour, ordered by id and joined with commas, with NULL written
  // for an absent colour, so one string comparison checks the whole table, e.g.
  // "1:Open:NULL,2:Hot:#ff0000".
  std::string Rows() {
    return db_->Scalar(
        "SELECT GROUP_CONCAT(CONCAT(id, ':', name, ':', IFNULL(color, 'NULL')) ORDER BY id) FROM statuses");
  }
};

TEST_F(StatusesTest, JsonListMarksTheSelectedStatus) {
  for (const std::string path : {"/statuses/json_list/", "/api/v1/statuses/json/"}) {
    // With no rows, both routes answer the JSON null that an empty list encodes to, not an empty
    // array.
    EXPECT_EQ(GetJSON(path + "1").body, "null\n") << "no statuses";
  }
  // The rows get ids 1, 2 and 3 in insert order; the NULL colour of row 2 and the empty colour of
  // row 3 both come out as an empty string in the list, and the quoted name checks JSON escaping.
  db_->Exec(
      "INSERT INTO statuses (name, color) VALUES ('Quoted', '#00ff00'), ('Lost', NULL), ('Won \"big\"', '')");
  // Builds the expected body, with items ordered Lost, Quoted, Won rather than by id and keys in
  // alphabetical order; only the item whose id equals selected is marked true, so 0 marks none.
  auto list = [](int selected) {
    auto item = [&](int id, const char* color, const char* name) {
      return std::string(R"({"color":")") + color + R"(","id":)" + std::to_string(id) + R"(,"name":)" + name +
             R"(,"selected":)" + (id == selected ? "true" : "false") + "}";
    };
    // By name: Lost, Quoted, Won "big".
    return "[" + item(2, "", R"("Lost")") + "," + item(1, "#00ff00", R"("Quoted")") + "," +
           item(3, "", R"("Won \"big\"")") + "]\n";
  };
  // A leading plus or leading zeros still select ("+1" is 1, "002" is 2), while text, numbers out
  // of range either way, and 4294967297 (2^32 + 1, which would become 1 if cut to 32 bits) select
  // nothing but still return 200 with the full list.
  struct Case {
    std::string id;
    int selected;
  } cases[] = {{"3", 3},
               {"+1", 1},
               {"002", 2},
               {"x", 0},
               {"99999999999999999999999", 0},
               {"-99999999999999999999999", 0},
               {"4294967297", 0}};
  for (const auto& c : cases) {
    for (const std::string path : {"/statuses/json_list/", "/api/v1/statuses/json/"}) {
      HttpReply r = GetJSON(path + c.id);
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.Header("Content-Type"), "application/json");
      EXPECT_EQ(r.body, list(c.selected)) << path << c.id;
    }
  }
  // List and Get give the colour in its nullable form.
  EXPECT_EQ(GetJSON("/statuses/view/2").body, R"({"id":2,"name":"Lost","color":{"String":"","Valid":false}})"
                                              "\n");
  // With limit=1 the API returns Lost, id 2, and not the lowest id, with its NULL colour written
  // as a String/Valid pair.
  EXPECT_EQ(GetJSON("/api/v1/statuses?limit=1").body,
            R"([{"id":2,"name":"Lost","color":{"String":"","Valid":false}}])"
            "\n");
}

TEST_F(StatusesTest, CreateFromFormOrJSON) {
  // An empty form colour is stored as NULL, as the later 1:Open:NULL shows, and the form route
  // answers with the new id.
  EXPECT_EQ(SendForm("POST", "/statuses/add", "name=Open&color=").body, "{\"id\":1}\n");
  // %23 decodes to '#', so the row stores #ff0000.
  EXPECT_EQ(SendForm("POST", "/statuses/add", "name=Hot&color=%23ff0000").status, 201);
  // JSON keys replace the form's; a colour left out keeps the form's.
  EXPECT_EQ(SendJSON("POST", "/api/v1/statuses?name=Q&color=blue", R"({"name":"J"})").status, 201);
  // A colour object with Valid false stores NULL even though the query says blue and String is x;
  // the name Q still comes from the query.
  EXPECT_EQ(
      SendJSON("POST", "/api/v1/statuses?name=Q&color=blue", R"({"color":{"String":"x","Valid":false}})")
          .status,
      201);
  EXPECT_EQ(Rows(), "1:Open:NULL,2:Hot:#ff0000,3:J:blue,4:Q:NULL");
  // A bare string where the nullable colour object is expected is a 400.
  EXPECT_EQ(SendJSON("POST", "/api/v1/statuses", R"({"color":"red"})").status, 400);
  ExpectTextError(SendForm("POST", "/statuses/add", "name=%GG"), 400, "invalid URL escape \"%GG\"");
}

TEST_F(StatusesTest, UpdateWritesBothColumnsAndDeleteRemoves) {
  db_->Exec("INSERT INTO statuses (name, color) VALUES ('A', 'red'), ('B', 'green'), ('C', 'blue')");
  // A form edit writes both columns, so leaving the colour out writes NULL instead of keeping red.
  EXPECT_EQ(SendForm("POST", "/statuses/edit/1", "name=A2").status, 204);
  // The path decides the row, and the body's id 3 is ignored, leaving row 3 as C:blue; the name
  // becomes empty, so the query's name=Q is not used on this update.
  EXPECT_EQ(SendJSON("PUT", "/api/v1/statuses/2?name=Q", R"({"color":{"String":"teal","Valid":true},"id":3})")
                .status,
            204);
  EXPECT_EQ(Rows(), "1:A2:NULL,2::teal,3:C:blue");
  EXPECT_EQ(Call("POST", "/statuses/delete/3").status, 204);
  EXPECT_EQ(Call("DELETE", "/api/v1/statuses/2").status, 204);
  EXPECT_EQ(Rows(), "1:A2:NULL");
  // Once a row is deleted, reading it again answers 404 with a plain-text message.
  ExpectTextError(GetJSON("/api/v1/statuses/2"), 404, "Status not found");
  ExpectTextError(SendForm("POST", "/statuses/edit/x", "name=y"), 400, "Invalid status ID");
  ExpectTextError(Call("DELETE", "/api/v1/statuses/1.5"), 400, "Invalid status ID");
  // %2B decodes to a lone '+', which is not a number, although "+1" was accepted by the list
  // routes.
  ExpectTextError(GetJSON("/statuses/view/%2B"), 400, "Invalid status ID");
}

}  // namespace
}  // namespace kez

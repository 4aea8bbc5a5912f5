// The country operations through the running server: completion, the
// form-or-JSON create and update, and the notices for htmx requests.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::HttpReply;
using testing::LiveServerTest;

class CountriesTest : public LiveServerTest {
 protected:
  // The names go into a single SQL string with one INSERT per name, run by one Exec, so on a fresh
  // table ids follow the vector's order: Germany, Australia and Austria become 1, 2 and 3, which
  // the completion cases below expect.
  void AddCountries(const std::vector<std::string>& names) {
    std::string sql;
    for (const auto& n : names) sql += "INSERT INTO countries (name) VALUES ('" + n + "');";
    db_->Exec(sql);
  }
  // Every row as "id:name" joined by commas in id order; an empty name leaves nothing after the
  // colon, as in "2:".
  std::string Names() {
    return db_->Scalar("SELECT GROUP_CONCAT(CONCAT(id, ':', name) ORDER BY id) FROM countries");
  }
};

// The cases show the rules: a non-empty term wins over q ("stria&q=ger" finds Austria), q is used
// only when term is empty, no usable search gives "[]", and a search that matches nothing gives
// "null".
TEST_F(CountriesTest, CompletionByTermOrQ) {
  AddCountries({"Germany", "Australia", "Austria"});
  std::vector<std::string> lands;
  // Twelve more names, "Land A" to "Land L", take ids 4 to 15 for the check on how many results
  // come back.
  for (char c = 'A'; c <= 'L'; ++c) lands.push_back(std::string("Land ") + c);
  AddCountries(lands);
  struct Case {
    std::string query, body;
  } cases[] = {
      {"?term=aus",
       R"([{"id":2,"label":"Australia","value":"Australia"},{"id":3,"label":"Austria","value":"Austria"}])"},
      {"?term=&q=ger", R"([{"id":1,"label":"Germany","value":"Germany"}])"},
      {"?term=stria&q=ger", R"([{"id":3,"label":"Austria","value":"Austria"}])"},
      {"", "[]"},
      {"?term=&q=", "[]"},
      {"?term=zzz", "null"},
  };
  for (const auto& c : cases) {
    // Both the form path and the API path must give the same status, type and body for each query.
    for (const std::string path : {"/countries/complete_country", "/api/v1/countries/complete"}) {
      HttpReply r = GetJSON(path + c.query);
      EXPECT_EQ(r.status, 200) << path << c.query;
      EXPECT_EQ(r.Header("Content-Type"), "application/json");
      EXPECT_EQ(r.body, c.body + "\n") << path << c.query;
    }
  }
  // Twelve countries match; ten come back, by name.
  HttpReply r = GetJSON("/countries/complete_country?term=land");
  // The first item is id 4, Land A, so results are ordered by name.
  EXPECT_TRUE(r.body.starts_with(R"([{"id":4,"label":"Land A","value":"Land A"},)")) << r.body;
  size_t items = 0;
  // Counts the items by counting "label" keys; searching from p + 1 moves past each match.
  for (size_t p = r.body.find("\"label\""); p != std::string::npos; p = r.body.find("\"label\"", p + 1))
    ++items;
  EXPECT_EQ(items, 10u);
  // Land J is the tenth name in order and Land K the eleventh, so the list is cut after ten.
  EXPECT_NE(r.body.find("Land J"), std::string::npos);
  EXPECT_EQ(r.body.find("Land K"), std::string::npos);
}

TEST_F(CountriesTest, CreateFromFormOrJSON) {
  // The reply is the new id as JSON; of a repeated form field only the first value is stored.
  EXPECT_EQ(SendForm("POST", "/countries/add", "name=France&name=Ignored").body, "{\"id\":1}\n");
  // A JSON body replaces the form entirely, even when it has no name.
  EXPECT_EQ(SendJSON("POST", "/api/v1/countries?name=FromQuery", "{}").status, 201);
  // The "id":99 in the body is not used: the row takes the next id, 3.
  EXPECT_EQ(SendJSON("POST", "/api/v1/countries?name=FromQuery", R"({"name":"Japan","id":99})").status, 201);
  // With a charset the body is a form; here the query string gives the name.
  EXPECT_EQ(Call("POST", "/countries/add?name=Peru", R"({"name":"J"})",
                 {{"Content-Type", "application/json; charset=utf-8"}})
                .status,
            201);
  // GET reads the query string.
  EXPECT_EQ(Call("GET", "/countries/add?name=Chile").status, 201);
  // Traced: France is 1, the empty "{}" makes 2 with no name, Japan is 3 despite its id, Peru is 4
  // from the query string and Chile is 5 from the GET.
  EXPECT_EQ(Names(), "1:France,2:,3:Japan,4:Peru,5:Chile");

  // Unlike "{}", an empty JSON body or a name that is not a string is refused.
  EXPECT_EQ(SendJSON("POST", "/countries/add", "").status, 400);
  EXPECT_EQ(SendJSON("POST", "/countries/add", R"({"name":5})").status, 400);
  ExpectTextError(SendForm("POST", "/countries/add", "name=%"), 400, "invalid URL escape \"%\"");
  // The query string is still parsed when a JSON body supplies the fields, so a bad escape there
  // is refused too.
  ExpectTextError(SendJSON("POST", "/countries/add?x=%", "{}"), 400, "invalid URL escape \"%\"");
}

// The address, country and status creates answer htmx requests with a
// notice, once the insert has run.
class CreateNoticesTest : public LiveServerTest {};

TEST_F(CreateNoticesTest, AddressCountryAndStatus) {
  struct Case {
    std::string table, target, created, failed;
  } cases[] = {
      {"addresses", "/addresses/add/12",
       R"(<div class="notification is-success">Address created successfully</div>)",
       R"(<div class="notification is-danger">Error creating address</div>)"},
      {"countries", "/countries/add",
       R"(<div class="notification is-success">Country created successfully</div>)",
       R"(<div class="notification is-danger">Error creating country</div>)"},
      {"statuses", "/statuses/add",
       R"(<div class="notification is-success">Status created successfully</div>)",
       R"(<div class="notification is-danger">Error creating status</div>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The first insert succeeds; the notice comes back as HTML with status 200.
    HttpReply r = SendForm("POST", c.target, "name=A", {{"HX-Request", "true"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "text/html");
    EXPECT_EQ(r.body, c.created);
    // A CHECK constraint added straight to the table makes the next insert fail in the database,
    // so the failure notice below comes from a real insert error; the constraint stays for the
    // rest of this case only, since each case alters its own table.
    db_->Exec("ALTER TABLE " + c.table + " ADD CONSTRAINT name_not_x CHECK (name <> 'X')");
    r = SendForm("POST", c.target, "name=X", {{"HX-Request", "true"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Header("Content-Type"), "text/html");
    EXPECT_EQ(r.body, c.failed);
    // Only exactly "true" asks for a notice.
    r = SendForm("POST", c.target, "name=X", {{"HX-Request", "TRUE"}});
    // Without the exact header value the same failing insert gives a plain-text 500.
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  }
}

TEST_F(CountriesTest, ReadUpdateAndDelete) {
  AddCountries({"A", "B", "C", "D", "E"});
  EXPECT_EQ(GetJSON("/countries/view/2").body, "{\"id\":2,\"name\":\"B\"}\n");
  // Offset counts rows in id order: skipping one and taking two gives ids 2 and 3.
  EXPECT_EQ(GetJSON("/api/v1/countries?limit=2&offset=1").body, R"([{"id":2,"name":"B"},{"id":3,"name":"C"}])"
                                                                "\n");
  // The id in the body is ignored; the path's id 1 is the one updated.
  EXPECT_EQ(SendJSON("PUT", "/api/v1/countries/1", R"({"name":"Aa","id":3})").status, 204);
  EXPECT_EQ(SendForm("POST", "/countries/edit/2", "name=Bb").status, 204);
  // The JSON body's fields are used and the query's name=Q is not, so country 3 ends with an empty
  // name.
  EXPECT_EQ(SendJSON("PUT", "/api/v1/countries/3?name=Q", "{}").status, 204);
  EXPECT_EQ(Call("POST", "/countries/delete/5").status, 204);
  EXPECT_EQ(Call("DELETE", "/api/v1/countries/4").status, 204);
  // Deleting an id that does not exist still answers 204.
  EXPECT_EQ(Call("DELETE", "/api/v1/countries/99").status, 204);
  // After the update of 1, 2 and 3 and the deletes of 5 and 4.
  EXPECT_EQ(Names(), "1:Aa,2:Bb,3:");
  ExpectTextError(GetJSON("/api/v1/countries/9"), 404, "Country not found");
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/countries/view/x"},
                                                        {"POST", "/countries/edit/1.0"},
                                                        {"POST", "/countries/delete/0x1"},
                                                        {"PUT", "/api/v1/countries/abc"},
                                                        {"DELETE", "/api/v1/countries/1a"}}) {
    // Anything but plain decimal digits in the id, such as 1.0, 0x1 or 1a, is refused with 400 on
    // every route.
    ExpectTextError(Call(method, path), 400, "Invalid country ID");
  }
}

}  // namespace
}  // namespace kez

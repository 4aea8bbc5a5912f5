// A customer's contact people through the running server: the panel and its
// forms, the options the enquiry and document forms offer, a contact added
// on the spot, the forms' starting values, the ABN check, GST by country and
// archived attachments brought back.
#include <gtest/gtest.h>

#include <string>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::ExpectTextError;
using testing::HttpReply;

// Each test starts with fixed ids: user 1 is a plain user and user 10 a 'contact' not linked to
// any customer, customer 1 is in country 1 with one 'both' address, and customer 2 is in country
// 2, with markup in its name and no address.
class CustomerContactsTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that db_ is ready for the seed data.
    LiveServerTest::SetUp();
    db_->Exec(
        "INSERT INTO countries (id, name) VALUES (1, 'Australia'), (2, 'New Zealand');"
        "INSERT INTO principles (id, name, short_name, code) VALUES (1, 'Hartmann GmbH', 'HMT', 101);"
        "INSERT INTO users (id, username, first_name, last_name, email, type) VALUES "
        "  (1, 'jm', 'Jane', 'Morris', 'j@x', 'user'), (10, 'cs', 'John', 'Smith', 's@x', 'contact');"
        "INSERT INTO customers (id, name, created, notes, discount_pricing_policies, country_id) VALUES "
        "  (1, 'Riverland Water', NOW(), '', '', 1), (2, 'Kiwi <Dairy>', NOW(), '', '', 2);"
        "INSERT INTO addresses (id, name, address, customer_id, type) VALUES (1, 'Head office', '', 1, "
        "'both');");
  }

  // Adds a contact through the customer page's form; its id.
  int AddContact(int customer, const std::string& fields) {
    HttpReply r = SendForm("POST", "/customers/" + std::to_string(customer) + "/contacts", fields);
    EXPECT_EQ(r.status, 204) << r.body;
    // The new contact's id is read back as the highest user_id, so this relies on each new contact
    // getting a larger id than the ones before.
    return std::stoi(db_->Scalar("SELECT MAX(user_id) FROM customer_contacts"));
  }
};

TEST_F(CustomerContactsTest, ContactsAreAddedListedAndChangedOnTheCustomerPage) {
  int ann =
      AddContact(1, "first_name=Ann&last_name=Lee&email=ann%40rw.example&mobile=0400+111+222&role=Buyer");
  HttpReply panel = Call("GET", "/customers/1/contacts");
  EXPECT_EQ(panel.status, 200);
  EXPECT_NE(panel.body.find("<strong>Ann Lee</strong>"), std::string::npos) << panel.body;
  EXPECT_NE(panel.body.find("Mobile 0400 111 222"), std::string::npos);
  EXPECT_NE(panel.body.find("/customers/1/contacts/" + std::to_string(ann) + "/edit"), std::string::npos);

  HttpReply form = Call("GET", "/customers/1/contacts/" + std::to_string(ann) + "/edit");
  EXPECT_EQ(form.status, 200);
  EXPECT_NE(form.body.find("value=\"ann@rw.example\""), std::string::npos);
  // The update sends no email or mobile, which clears them.
  EXPECT_EQ(SendForm("POST", "/customers/1/contacts/" + std::to_string(ann),
                     "first_name=Anne&last_name=Lee&role=Site")
                .status,
            204);
  // Traced: the email becomes an empty string while the mobile becomes NULL, giving
  // "Anne||NULL|Site".
  EXPECT_EQ(
      db_->Scalar("SELECT CONCAT(u.first_name, '|', u.email, '|', COALESCE(u.mobile, 'NULL'), '|', cc.role) "
                  "FROM users u JOIN customer_contacts cc ON cc.user_id = u.id WHERE u.id = " +
                  std::to_string(ann)),
      "Anne||NULL|Site");

  // Another customer's contact is not this customer's to show or change.
  ExpectTextError(Call("GET", "/customers/2/contacts/" + std::to_string(ann) + "/edit"), 404,
                  "Contact not found");
  ExpectTextError(SendForm("POST", "/customers/2/contacts/" + std::to_string(ann), "first_name=X"), 404,
                  "Contact not found");
  // An unknown customer gives 404 and an id that is not a number gives 400.
  ExpectTextError(SendForm("POST", "/customers/9/contacts", "first_name=X"), 404, "Customer not found");
  ExpectTextError(Call("GET", "/customers/x/contacts"), 400, "Invalid customer ID");
}

// Each refusal is a 422 whose text starts with the field's name.
TEST_F(CustomerContactsTest, AContactFormThatIsWrongIsRefusedByField) {
  const struct {
    std::string fields;
    std::string message;
  } cases[] = {
      {"first_name=&last_name=+", "first_name: give the person's name"},
      {"first_name=Ann&email=ann.example.com", "email: this is not an e-mail address"},
      {"first_name=Ann&email=ann%40", "email: this is not an e-mail address"},
      {"first_name=Ann&email=a+b%40x", "email: this is not an e-mail address"},
      {"first_name=Ann&phone_extension=12345678901234567",
       "phone_extension: it can hold at most 16 characters"},
      {"first_name=" + std::string(256, 'a'), "first_name: it can hold at most 255 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    ExpectTextError(SendForm("POST", "/customers/1/contacts", c.fields), 422, c.message);
  }
  // No refused form stored anything.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM customer_contacts"), "0");
  // 255 letters of any script fit.
  const std::string long_name = std::string(85, 'a') + "%C3%A9%E5%A0%B1" + std::string(168, 'b');
  EXPECT_EQ(SendForm("POST", "/customers/1/contacts", "last_name=" + long_name).status, 204);
}

TEST_F(CustomerContactsTest, TheFormsOfferOnlyTheChosenCustomersContactsByName) {
  // Ann belongs to customer 1 and Bo to customer 2; user 10 is linked to neither.
  int ann = AddContact(1, "first_name=Ann&last_name=Lee&role=Buyer");
  AddContact(2, "first_name=Bo&last_name=%3CKim%3E");
  HttpReply options = Call("GET", "/customers/1/contact_options?selected=" + std::to_string(ann));
  EXPECT_EQ(options.status, 200);
  // Each option carries the contact's name in data-name, and the label adds the role after a
  // middle dot.
  EXPECT_NE(options.body.find("<option value=\"" + std::to_string(ann) +
                              "\" data-name=\"Ann Lee\" selected>Ann Lee · Buyer"),
            std::string::npos)
      << options.body;
  EXPECT_EQ(options.body.find("Kim"), std::string::npos);
  EXPECT_EQ(options.body.find("John Smith"), std::string::npos);
  // Escaped where it lands.
  EXPECT_NE(Call("GET", "/customers/2/contact_options").body.find("Bo &lt;Kim&gt;"), std::string::npos);
  // A record's contact who is not the customer's stays chosen, marked.
  EXPECT_NE(
      Call("GET", "/customers/1/contact_options?selected=10")
          .body.find("<option value=\"10\" selected>John Smith (not a contact of this customer)</option>"),
      std::string::npos);
  // With nothing selected, the empty placeholder option is the selected one.
  EXPECT_NE(Call("GET", "/customers/2/contact_options")
                .body.find("<option value=\"\" selected>Choose the contact person…"),
            std::string::npos);
}

TEST_F(CustomerContactsTest, AContactAddedOnTheSpotComesBackChosen) {
  AddContact(1, "first_name=Ann&last_name=Lee");
  HttpReply form = Call("GET", "/customers/1/contacts/new?spot=1");
  EXPECT_NE(form.body.find("data-contact-spot"), std::string::npos);
  EXPECT_NE(form.body.find("New contact of Riverland Water"), std::string::npos);
  // With spot=1 the create answers 200 with the options list instead of 204, the new contact
  // selected and the earlier ones still listed.
  HttpReply r = SendForm("POST", "/customers/1/contacts", "spot=1&first_name=Zed&last_name=Young");
  EXPECT_EQ(r.status, 200) << r.body;
  const std::string id = db_->Scalar("SELECT id FROM users WHERE first_name = 'Zed'");
  EXPECT_NE(r.body.find("<option value=\"" + id + "\" data-name=\"Zed Young\" selected>"), std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("Ann Lee"), std::string::npos);
}

TEST_F(CustomerContactsTest, TheFormsStartWithTheCustomersAddressesAndItsCountrysGst) {
  // Customer 1's single 'both' address fills both billing and shipping; nullable ids are shown as
  // Int32 and Valid.
  EXPECT_EQ(
      Call("GET", "/customers/1/sale_defaults").body,
      R"({"billing_address_id":{"Int32":1,"Valid":true},"shipping_address_id":{"Int32":1,"Valid":true},"gst":true})"
      "\n");
  // Customer 2 has no address, so both ids are invalid, and its country has GST off.
  EXPECT_EQ(
      Call("GET", "/customers/2/sale_defaults").body,
      R"({"billing_address_id":{"Int32":0,"Valid":false},"shipping_address_id":{"Int32":0,"Valid":false},"gst":false})"
      "\n");
  ExpectTextError(Call("GET", "/customers/3/sale_defaults"), 404, "Customer not found");

  EXPECT_EQ(SendForm("POST", "/customer_desk/country_gst/2", "gst=1").status, 204);
  // Switching GST on for country 2 changes the defaults of its customers.
  EXPECT_NE(Call("GET", "/customers/2/sale_defaults").body.find("\"gst\":true"), std::string::npos);
  HttpReply panel = Call("GET", "/customer_desk/country_gst");
  EXPECT_NE(panel.body.find("data-country-gst=\"/customer_desk/country_gst/2\" checked> New Zealand"),
            std::string::npos)
      << panel.body;
  // Only 1 or 0 is accepted for gst.
  ExpectTextError(SendForm("POST", "/customer_desk/country_gst/2", "gst=yes"), 422, "gst: give 1 or 0");
  ExpectTextError(SendForm("POST", "/customer_desk/country_gst/7", "gst=1"), 404, "Country not found");
}

TEST_F(CustomerContactsTest, ThePageChecksTheAbnWhileTheApiKeepsAnyText) {
  const struct {
    const char* abn;
    bool refused;
  } cases[] = {{"51+824+753+556", false},
               {"51824753556", false},
               {"51824753557", true},
               {"1234567890123456789012345678901234567890", true},
               {"", false}};
  // The check always answers 200 and marks a problem with data-abn-problem; spaces are allowed, a
  // changed last digit or forty digits are flagged, and an empty ABN is not.
  for (const auto& c : cases) {
    HttpReply r = Call("GET", std::string("/customer_desk/abn_check?abn=") + c.abn);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.find("data-abn-problem") != std::string::npos, c.refused) << c.abn << ": " << r.body;
  }
  // The customer API stores what it is given, as it always has.
  HttpReply created = SendJSON(
      "POST", "/api/v1/customers",
      R"({"name":"Long ABN","abn":{"String":"1234567890123456789012345678901234567890","Valid":true}})");
  // The API takes the ABN as a nullable string and stores it unchanged, even at forty digits.
  EXPECT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(db_->Scalar("SELECT abn FROM customers WHERE name = 'Long ABN'"),
            "1234567890123456789012345678901234567890");
}

TEST_F(CustomerContactsTest, AnArchivedAttachmentIsListedApartAndRestored) {
  db_->Exec(
      "INSERT INTO attachments (id, principle_id, created, modified, name, filename, file, type, size, "
      "description, "
      "archived) VALUES (5, 1, NOW(), NOW(), 'Old price list', 'old.pdf', 'old.pdf', 'application/pdf', 10, "
      "'', 1)");
  // An archived attachment is left out of the default list.
  EXPECT_EQ(Call("GET", "/principles/1/attachments").body.find("Old price list"), std::string::npos);
  HttpReply archived = Call("GET", "/principles/1/attachments?archived=1");
  // The archived list offers it for restore through the data-delete-url attribute.
  EXPECT_NE(archived.body.find("data-delete-url=\"/attachments/restore/5\""), std::string::npos)
      << archived.body;
  EXPECT_EQ(Call("POST", "/attachments/restore/5").status, 204);
  EXPECT_NE(Call("GET", "/principles/1/attachments").body.find("Old price list"), std::string::npos);
  // Once restored it is back in the default list and gone from the archived one.
  EXPECT_EQ(Call("GET", "/principles/1/attachments?archived=1").body.find("Old price list"),
            std::string::npos);
  // Restoring an id with no attachment gives 404.
  ExpectTextError(Call("POST", "/attachments/restore/6"), 404, "Attachment not found");
}

}  // namespace
}  // namespace kez

// ContactsHandler: a customer's contact people on the customer's page and in
// the enquiry and document forms, what those forms start with for a customer
// (addresses, GST), the page check of a typed ABN, and the countries whose
// customers start with GST.
//   GET  /customers/{id}/contacts                   the contacts panel
//   GET  /customers/{id}/contacts/new[?spot=1]      the form that adds one
//   GET  /customers/{id}/contacts/{contact}/edit    the form that changes one
//   POST /customers/{id}/contacts                   adds (204; with spot=1 the
//        contact options with the new person chosen)
//   POST /customers/{id}/contacts/{contact}         changes (204)
//   GET  /customers/{id}/contact_options[?selected=N]  <option>s, by name
//   GET  /customers/{id}/sale_defaults              JSON SaleDefaults
//   GET  /customer_desk/abn_check?abn=…             a help line for the field
//   GET  /customer_desk/country_gst, POST /customer_desk/country_gst/{id}
// A refused field is answered 422 "field: reason". Immutable; shared by all
// requests.
#pragma once

#include <string_view>

#include "db/statements/customer_contacts.h"
#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"
#include "templates/value.h"

namespace kez {

class ContactsHandler {
 public:
  // Renders the fragments of templates/partials/contacts.html with tmpl.
  ContactsHandler(Queries& queries, const CustomerContacts& contacts, const TemplateManager& tmpl)
      : queries_(queries), contacts_(contacts), tmpl_(tmpl) {}

  void Panel(http::Request& req, http::ResponseWriter& w);
  void NewForm(http::Request& req, http::ResponseWriter& w);
  void EditForm(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Options(http::Request& req, http::ResponseWriter& w);
  void Defaults(http::Request& req, http::ResponseWriter& w);
  void AbnCheck(http::Request& req, http::ResponseWriter& w);
  void CountryGstPanel(http::Request& req, http::ResponseWriter& w);
  void SetCountryGst(http::Request& req, http::ResponseWriter& w);

 private:
  void Render(http::ResponseWriter& w, std::string_view name, const templates::Map& data) const;
  void RenderOptions(http::Request& req, http::ResponseWriter& w, int32_t customer_id, int32_t selected);

  Queries& queries_;
  const CustomerContacts& contacts_;
  const TemplateManager& tmpl_;
};

}  // namespace kez

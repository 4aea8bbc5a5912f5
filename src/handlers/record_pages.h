// RecordPagesHandler: the pages and panels that show how records hang
// together, beside the fixed pages of PageHandler: a customer's addresses
// (with the forms that add and edit them), enquiries and documents; the
// principles with their attachments; the download of a stored attachment;
// and the name lists that the forms' pickers offer. It reads through the
// shared Queries and RecordLinks and renders ExtraPages. Immutable; shared
// by all requests. Failures are plain-text replies as everywhere else.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "db/statements/queries.h"
#include "db/statements/record_links.h"
#include "db/statements/sales.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/extra_pages.h"
#include "templates/value.h"

namespace kez {

class RecordPagesHandler {
 public:
  RecordPagesHandler(Queries& queries, RecordLinks& links, const SaleStatements& sales,
                     const ExtraPages& pages)
      : queries_(queries), links_(links), sales_(sales), pages_(pages) {}

  // The page files this handler renders, for ExtraPages::Load.
  static const std::array<std::string_view, 7>& PageKeys();

  // Panels of the customer page: GET /customers/{id}/addresses,
  // /customers/{id}/addresses/new, /customers/{id}/addresses/{address}/edit,
  // /customers/{id}/enquiries and /customers/{id}/documents (those linked to
  // the customer through its sales).
  void CustomerAddresses(http::Request& req, http::ResponseWriter& w);
  void NewAddressForm(http::Request& req, http::ResponseWriter& w);
  void EditAddressForm(http::Request& req, http::ResponseWriter& w);
  void CustomerEnquiries(http::Request& req, http::ResponseWriter& w);
  void CustomerDocuments(http::Request& req, http::ResponseWriter& w);

  // GET /principles, /principles/{id} and the attachment panel
  // /principles/{id}/attachments (?archived=1: the archived ones).
  void PrinciplesIndex(http::Request& req, http::ResponseWriter& w);
  void PrincipleShow(http::Request& req, http::ResponseWriter& w);
  void PrincipleAttachments(http::Request& req, http::ResponseWriter& w);
  // POST /attachments/restore/{id}: an archived attachment listed again (204).
  void RestoreAttachment(http::Request& req, http::ResponseWriter& w);

  // GET /attachments/download/{id}: the stored file of an attachment row,
  // always as a download.
  void DownloadAttachment(http::Request& req, http::ResponseWriter& w);

  // GET /lookups/{list}: [{"id":…,"name":…},…] for the pickers; lists are
  // principles, states, countries, statuses, users, customer-categories and
  // product-categories.
  void Lookup(http::Request& req, http::ResponseWriter& w);

 private:
  void Render(http::ResponseWriter& w, std::string_view key, const templates::Map& data) const;
  // The address form for `address` (id 0 for a new one) of the customer;
  // `version` is the stored address's, sent back with the save.
  void RenderAddressForm(const http::Request& req, http::ResponseWriter& w, int32_t customer_id,
                         templates::Value address, bool is_new, const std::string& version = "");

  Queries& queries_;
  RecordLinks& links_;
  const SaleStatements& sales_;
  const ExtraPages& pages_;
};

// How many enquiries and documents the customer page lists.
inline constexpr int32_t kCustomerPanelRows = 50;

}  // namespace kez

/*
 * Binds the record pages' paths to operations of one RecordPagesHandler held by pointer in each
 * route's lambda: customer panels and address forms, principles and their attachments, attachment
 * download and restore, and lookup lists. All of them answer GET except the attachment restore.
 */
#include "server/record_page_routes.h"

namespace kez {
namespace {

using Op = void (RecordPagesHandler::*)(http::Request&, http::ResponseWriter&);

http::HandlerFunc Bind(RecordPagesHandler* h, Op op) {
  return [h, op](http::Request& req, http::ResponseWriter& w) { (h->*op)(req, w); };
}

}  // namespace

void RegisterRecordPageRoutes(http::Router& r, RecordPagesHandler& h) {
  const std::vector<std::string> get{"GET"};
  r.Handle("/customers/{id}/addresses", get, Bind(&h, &RecordPagesHandler::CustomerAddresses));
  r.Handle("/customers/{id}/addresses/new", get, Bind(&h, &RecordPagesHandler::NewAddressForm));
  r.Handle("/customers/{id}/addresses/{address}/edit", get, Bind(&h, &RecordPagesHandler::EditAddressForm));
  r.Handle("/customers/{id}/enquiries", get, Bind(&h, &RecordPagesHandler::CustomerEnquiries));
  r.Handle("/customers/{id}/documents", get, Bind(&h, &RecordPagesHandler::CustomerDocuments));
  r.Handle("/principles", get, Bind(&h, &RecordPagesHandler::PrinciplesIndex));
  r.Handle("/principles/{id}", get, Bind(&h, &RecordPagesHandler::PrincipleShow));
  r.Handle("/principles/{id}/attachments", get, Bind(&h, &RecordPagesHandler::PrincipleAttachments));
  r.Handle("/attachments/download/{id}", get, Bind(&h, &RecordPagesHandler::DownloadAttachment));
  // Restoring changes state, so it takes POST alone instead of the shared GET list.
  r.Handle("/attachments/restore/{id}", {"POST"}, Bind(&h, &RecordPagesHandler::RestoreAttachment));
  r.Handle("/lookups/{list}", get, Bind(&h, &RecordPagesHandler::Lookup));
}

}  // namespace kez

#include "server/handlers_set.h"

namespace kez {

Handlers NewHandlers(Queries& queries, DBTX& db, const TemplateManager& tmpl) {
  Handlers h;
  h.customer = NewCustomerHandler(queries);
  h.product = NewProductHandler(queries);
  h.purchase_order = NewPurchaseOrderHandler(queries);
  h.enquiry = NewEnquiryHandler(queries);
  h.document = NewDocumentHandler(queries);
  h.page = NewPageHandler(queries, tmpl);
  h.address = NewAddressHandler(queries);
  h.attachment = NewAttachmentHandler(queries);
  h.country = NewCountryHandler(queries);
  h.status = NewStatusHandler(queries);
  h.line_item = NewLineItemHandler(queries);
  h.document_desk = NewDocumentDeskHandler(queries, db, tmpl);
  return h;
}

}  // namespace kez

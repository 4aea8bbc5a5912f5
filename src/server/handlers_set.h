// The handler objects, made once at start-up in a fixed order and shared by
// every request until the process ends.
#pragma once

#include <memory>

#include "handlers/addresses.h"
#include "handlers/attachments.h"
#include "handlers/countries.h"
#include "handlers/customers.h"
#include "handlers/document.h"
#include "handlers/document_desk.h"
#include "handlers/document_print.h"
#include "handlers/enquiry.h"
#include "handlers/line_items.h"
#include "handlers/pages.h"
#include "handlers/products.h"
#include "handlers/purchase_orders.h"
#include "handlers/sale_pages.h"
#include "handlers/sales_api.h"
#include "handlers/statuses.h"
#include "sales/sale_desk.h"

namespace kez {

class Queries;

struct Handlers {
  std::unique_ptr<CustomerHandler> customer;
  std::unique_ptr<ProductHandler> product;
  std::unique_ptr<PurchaseOrderHandler> purchase_order;
  std::unique_ptr<EnquiryHandler> enquiry;
  std::unique_ptr<DocumentHandler> document;
  std::unique_ptr<PageHandler> page;
  std::unique_ptr<AddressHandler> address;
  std::unique_ptr<AttachmentHandler> attachment;
  std::unique_ptr<CountryHandler> country;
  std::unique_ptr<StatusHandler> status;
  std::unique_ptr<LineItemHandler> line_item;
  // The browser's document forms and fragments beyond the page routes.
  std::unique_ptr<DocumentDeskHandler> document_desk;
  // The sale chain: the service both its API and its page fragments use.
  std::unique_ptr<sales::SaleDesk> sale_desk;
  std::unique_ptr<SalesApiHandler> sales_api;
  std::unique_ptr<SalePagesHandler> sale_pages;
  // The papers of every kind of document, drawn on request.
  std::unique_ptr<DocumentPrintHandler> document_print;
};

// Builds every handler object over the shared Queries (which runs on db);
// the page handlers render with tmpl, which must outlive the handlers; the
// document handlers write and find PDFs where pdf_output_dir says; the sale
// desk prices with `sale_settings`.
Handlers NewHandlers(Queries& queries, DBTX& db, const TemplateManager& tmpl,
                     const PdfOutputDir& pdf_output_dir, const sales::DeskSettings& sale_settings);

}  // namespace kez

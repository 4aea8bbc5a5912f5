/*
 * Builds the handler objects the routes call into, all over the same Queries, database handle and
 * template manager. The sale desk is created before the handlers that are given a reference to it.
 * The print handler gets a company loader bound to the company settings of the database, with the
 * desk's GST rate in the fallback details.
 */
#include "server/handlers_set.h"

#include "db/statements/company_settings.h"
#include "pdf/letterhead.h"

namespace kez {

Handlers NewHandlers(Queries& queries, DBTX& db, const TemplateManager& tmpl,
                     const PdfOutputDir& pdf_output_dir, const sales::DeskSettings& sale_settings) {
  Handlers h;
  h.customer = NewCustomerHandler(queries, tmpl);
  h.product = NewProductHandler(queries);
  h.purchase_order = NewPurchaseOrderHandler(queries);
  h.enquiry = NewEnquiryHandler(queries);
  h.document = NewDocumentHandler(queries, db, tmpl, pdf_output_dir);
  h.page = NewPageHandler(queries, tmpl);
  h.address = NewAddressHandler(queries, tmpl);
  h.attachment = NewAttachmentHandler(queries, tmpl);
  h.country = NewCountryHandler(queries, tmpl);
  h.status = NewStatusHandler(queries, tmpl);
  h.line_item = NewLineItemHandler(queries, tmpl);
  // The three handlers below are given *h.sale_desk, so the desk must exist first; moving Handlers
  // out moves the unique_ptr, not the desk, so the referenced object keeps its address.
  h.sale_desk = std::make_unique<sales::SaleDesk>(db, sale_settings);
  h.document_desk = NewDocumentDeskHandler(queries, tmpl, pdf_output_dir, *h.sale_desk);
  h.sales_api = NewSalesApiHandler(*h.sale_desk, db);
  h.sale_pages = NewSalePagesHandler(*h.sale_desk, queries, db, tmpl);
  // The details of the settings page, or a new installation's defaults
  // (with the desk's GST rate) until it is first saved.
  CompanyDetails defaults;
  defaults.gst_rate_hundredths = sale_settings.gst_rate_hundredths;
  // The lambda holds its own CompanySettings(db) and a copy of the defaults, and passes both to
  // LoadCompany with the caller's context on each call.
  CompanyLoader company = [settings = CompanySettings(db), defaults](const Context& ctx) {
    return settings.LoadCompany(ctx, defaults);
  };
  h.document_print = NewDocumentPrintHandler(*h.sale_desk, queries, db, std::move(company),
                                             pdf::CompanyLetterhead().logo_path);
  return h;
}

}  // namespace kez

// DocumentHandler::GeneratePDF: writes a quote's or purchase order's PDF into
// the PDF directory and sends the browser on to the document's view page.
// Its statements run to the end even when the client has gone, like the
// other document writes.
#include <string>

#include "core/integers.h"
#include "core/log.h"
#include "handlers/document.h"
#include "handlers/files.h"
#include "handlers/reply.h"
#include "printouts/layout_text.h"
#include "printouts/layouts.h"

namespace kez {
namespace {

// Claims the file name for the document; false when the reply went out
// because another document owns it, or the claim failed.
bool ClaimFile(const PdfFiles& files, http::ResponseWriter& w, const std::string& name, int32_t id) {
  // Claim answers with the document that owns the name. When another document already holds the
  // name, its id comes back here instead of this one's.
  auto [owner, err] = files.Claim(Context::Background(), name, id);
  if (!err.ok()) {
    Log(LogLevel::kError, "Error recording PDF file " + name + ": " + err.message());
    WriteError(w, 500, "Failed to record the PDF file");
    return false;
  }
  // Another document holds this file name. The 409 asks for a reference of this document's own,
  // since the name comes from the reference.
  if (owner != id) {
    Log(LogLevel::kWarning, "Refused PDF for document " + std::to_string(id) + ": " + name +
                                " belongs to document " + std::to_string(owner));
    WriteError(w, 409,
               "The PDF file " + name + " belongs to document " + std::to_string(owner) +
                   "; give this document a reference of its own");
    return false;
  }
  return true;
}

}  // namespace

// The file name is claimed before anything is written, so a refused claim leaves no file. A
// failure at any step answers an error status and stops there.
void DocumentHandler::GeneratePDF(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid document ID");
  // This is the background context, not the request's, so a client that disconnects does not cut
  // the reads, the claim or the writing short.
  const Context& ctx = Context::Background();

  // Any failure to read the document is logged and answered 404, not only a missing row.
  auto [document, doc_err] = queries_.GetDocument(ctx, *id);
  if (!doc_err.ok()) {
    Log(LogLevel::kError, "Error fetching document " + std::to_string(*id) + ": " + doc_err.message());
    return WriteError(w, 404, "Document not found");
  }
  const std::string& kind = document.type.value;
  // The directory comes from pdf_output_dir_ on each request and is created if it is absent.
  std::string dir = pdf_output_dir_();
  if (Error dir_error = MakeDirs(dir); !dir_error.ok()) {
    Log(LogLevel::kError, "Error creating PDF directory: " + dir_error.message());
    return WriteError(w, 500, "Failed to create PDF directory");
  }
  Log("Generating PDF for document " + std::to_string(*id) + ", type: " + kind + ", outputDir: " + dir);
  // Invoices get their own 501 before the general check. Every other type except quote and
  // purchase order gets 400.
  if (document.type == DocumentsType::kInvoice) {
    return WriteError(w, 501, "Invoice PDF generation not yet implemented");
  }
  if (document.type != DocumentsType::kQuote && document.type != DocumentsType::kPurchaseOrder) {
    return WriteError(w, 400, "Unsupported document type for PDF generation");
  }

  pdf::SavedPdf saved;
  // A quote needs its owner's user record and its line items; a purchase order needs its order and
  // principle instead of a user.
  if (document.type == DocumentsType::kQuote) {
    auto [user, user_err] = queries_.GetUser(ctx, document.user_id);
    if (!user_err.ok()) {
      Log(LogLevel::kError, "Error fetching user: " + user_err.message());
      return WriteError(w, 500, "Failed to fetch user data");
    }
    auto [items, items_err] = queries_.GetLineItemsTable(ctx, *id);
    if (!items_err.ok()) {
      Log(LogLevel::kError, "Error fetching line items: " + items_err.message());
      return WriteError(w, 500, "Failed to fetch line items");
    }
    if (!ClaimFile(pdf_files_, w, pdf::QuoteFileName(document), *id)) return;
    pdf::QuotePDFData data{document, std::nullopt, user, std::move(items), "$", true, ""};
    Log("Calling GenerateQuotePDF with outputDir: " + dir);
    saved = pdf::GenerateQuotePDF(data, dir);
    if (!saved.error.ok()) {
      Log(LogLevel::kError, "Error generating quote PDF: " + saved.error.message());
      return WriteError(w, 500, "Failed to generate PDF");
    }
    Log("Successfully generated PDF: " + saved.file_name);
  } else {
    auto [order, order_err] = queries_.GetPurchaseOrderByDocumentID(ctx, *id);
    if (!order_err.ok()) {
      Log(LogLevel::kError, "Error fetching purchase order: " + order_err.message());
      return WriteError(w, 500, "Failed to fetch purchase order data");
    }
    auto [principle, principle_err] = queries_.GetPrinciple(ctx, order.principle_id);
    if (!principle_err.ok()) {
      Log(LogLevel::kError, "Error fetching principle: " + principle_err.message());
      return WriteError(w, 500, "Failed to fetch principle data");
    }
    auto [items, items_err] = queries_.GetLineItemsTable(ctx, *id);
    if (!items_err.ok()) {
      Log(LogLevel::kError, "Error fetching line items: " + items_err.message());
      return WriteError(w, 500, "Failed to fetch line items");
    }
    // The purchase order's file name is built from the order as well as the document.
    if (!ClaimFile(pdf_files_, w, pdf::PurchaseOrderFileName(order, document), *id)) return;
    pdf::PurchaseOrderPDFData data{document, order, principle, std::move(items), "$", true};
    saved = pdf::GeneratePurchaseOrderPDF(data, dir);
    if (!saved.error.ok()) {
      Log(LogLevel::kError, "Error generating purchase order PDF: " + saved.error.message());
      return WriteError(w, 500, "Failed to generate PDF");
    }
  }
  Log("PDF generated successfully: " + saved.file_name);
  // On success only the pdf-generated fragment for the id is written; saved.file_name serves only
  // the log.
  WriteFragment(w, tmpl_, "pdf-generated", *id);
}

}  // namespace kez

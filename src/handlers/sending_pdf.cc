/*
 * Builds the DocumentPdf function that renders a document's PDF through the printout layouts and
 * returns the file's bytes. The returned lambda loads the document and refuses kinds other than
 * quotes and purchase orders. It then loads the line items and the records that kind's layout
 * needs, has the layout write the file into a fresh temporary folder, and reads the file back
 * before the folder is removed. The lambda holds `queries` by reference, so that object must
 * outlive every call.
 */
#include "handlers/sending_pdf.h"

#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "printouts/layouts.h"

namespace kez {
namespace {

// A folder of its own under the temporary directory, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kez-send-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory; if it fails, path_
    // stays empty, which the caller tests before use.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

Result<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, Error("the PDF file was not written")};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return {bytes.str(), {}};
}

}  // namespace

DocumentPdf LayoutDocumentPdf(Queries& queries) {
  return [&queries](const Context& ctx, int32_t id) -> Result<std::string> {
    auto [doc, doc_err] = queries.GetDocument(ctx, id);
    if (!doc_err.ok()) return {{}, doc_err};
    if (doc.type != DocumentsType::kQuote && doc.type != DocumentsType::kPurchaseOrder) {
      return {{}, Error("only quotes and purchase orders have a PDF to send so far")};
    }
    auto [items, items_err] = queries.GetLineItemsTable(ctx, id);
    if (!items_err.ok()) return {{}, items_err};
    TempFolder folder;
    if (folder.path().empty()) return {{}, Error("no temporary folder for the PDF")};
    pdf::SavedPdf saved;
    if (doc.type == DocumentsType::kQuote) {
      // A quote made without a user prints without a sender's name.
      auto [user, user_err] = queries.GetUser(ctx, doc.user_id);
      // NoRows is let through so the quote still prints with `user` as returned; any other lookup
      // failure ends the call.
      if (!user_err.ok() && !(user_err == NoRows())) return {{}, user_err};
      pdf::QuotePDFData data{doc, std::nullopt, user, std::move(items), "$", true, ""};
      saved = pdf::GenerateQuotePDF(data, folder.path());
    } else {
      auto [order, order_err] = queries.GetPurchaseOrderByDocumentID(ctx, id);
      if (!order_err.ok()) return {{}, order_err};
      auto [principle, principle_err] = queries.GetPrinciple(ctx, order.principle_id);
      if (!principle_err.ok()) return {{}, principle_err};
      pdf::PurchaseOrderPDFData data{doc, order, principle, std::move(items), "$", true};
      saved = pdf::GeneratePurchaseOrderPDF(data, folder.path());
    }
    if (!saved.error.ok()) return {{}, saved.error};
    // The file must be read while `folder` is alive, because its destructor deletes the file when
    // the lambda returns.
    return ReadWhole(folder.path() + "/" + saved.file_name);
  };
}

}  // namespace kez

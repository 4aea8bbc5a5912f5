/*
 * Turns a document into a PDF on request. Render calls Gather for the paper, draws it with
 * papers::DrawPaper, and returns the bytes with the paper's file name. Print sends those bytes for
 * the browser to show inline. Render passes NoRows through unchanged so Print can answer 404. It
 * logs any other failure and replaces it with a short message.
 */
#include "handlers/document_print.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/integers.h"
#include "core/log.h"
#include "handlers/attachment_download.h"
#include "handlers/reply.h"
#include "papers/draw.h"

namespace kez {
namespace {

// Lists characters as code points joined by ", ": 0xE9 gives "U+00E9" and 0x1F600 gives "U+1F600".
std::string CodePoints(const std::vector<char32_t>& missing) {
  std::string out;
  for (char32_t c : missing) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (!out.empty()) out += ", ";
    out += code;
  }
  return out;
}

}  // namespace

std::string InlineDisposition(std::string_view file_name) {
  static constexpr std::string_view kAttachment = "attachment";
  // Keeps everything after the leading "attachment" of the download disposition, so "attachment;
  // filename=..." becomes "inline; filename=...". This relies on that disposition starting with
  // that word.
  return "inline" + AttachmentDisposition(file_name).substr(kAttachment.size());
}

Result<DocumentPrintHandler::Rendered> DocumentPrintHandler::Render(const Context& ctx,
                                                                    int32_t document_id) const {
  auto [paper, err] = Gather(ctx, document_id);
  if (err == NoRows()) return {{}, err};
  if (!err.ok()) {
    Log(LogLevel::kError,
        "Error gathering the paper of document " + std::to_string(document_id) + ": " + err.message());
    return {{}, Error("Failed to read the document")};
  }
  auto [drawn, draw_err] = papers::DrawPaper(paper, {.face = nullptr, .logo_path = logo_path_});
  if (!draw_err.ok()) {
    Log(LogLevel::kError,
        "Error drawing the paper of document " + std::to_string(document_id) + ": " + draw_err.message());
    return {{}, Error("Failed to make the PDF")};
  }
  // Characters the font lacks do not fail the render; they are only logged as a warning.
  if (!drawn.missing.empty()) {
    Log(LogLevel::kWarning, "Document " + std::to_string(document_id) + " (" + paper.number +
                                ") has characters the font cannot draw, printed as a replacement mark: " +
                                CodePoints(drawn.missing));
  }
  return {{std::move(drawn.pdf), papers::PaperFileName(paper)}, {}};
}

void DocumentPrintHandler::Print(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto [rendered, err] = Render(req.context(), *id);
  if (err == NoRows()) return WriteError(w, 404, "Document not found");
  // The message here is Render's short one, not the underlying database or drawing error.
  if (!err.ok()) return WriteError(w, 500, err.message());
  http::Headers& h = w.header();
  h.Set("Content-Type", "application/pdf");
  h.Set("Content-Disposition", InlineDisposition(rendered.file_name));
  h.Set("X-Content-Type-Options", "nosniff");
  // Made from the document as it is now: a draft changes between two looks.
  h.Set("Cache-Control", "private, no-cache");
  w.WriteHeader(200);
  w.WriteWhole(std::move(rendered.pdf));
}

std::unique_ptr<DocumentPrintHandler> NewDocumentPrintHandler(const sales::SaleDesk& desk, Queries& queries,
                                                              DBTX& db, CompanyLoader company,
                                                              std::string logo_path) {
  return std::make_unique<DocumentPrintHandler>(desk, queries, db, std::move(company), std::move(logo_path));
}

}  // namespace kez

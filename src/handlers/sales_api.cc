/*
 * Serves the sale desk as a JSON API. Each handler parses positive path ids, reads input through
 * the shared sale_input readers and calls the desk. It then writes JSON, or writes a status for
 * the problem's kind through WriteProblem. Line writes answer with the line, its computed figures
 * and the document's fresh totals, read in a second desk call. Listings come straight from
 * SaleStatements on the handler's db handle, and LinesCsv turns the desk's totals into a
 * spreadsheet with summary rows.
 */
#include "handlers/sales_api.h"

#include <string>
#include <vector>

#include "core/integers.h"
#include "core/log.h"
#include "db/statements/sales.h"
#include "handlers/csv.h"
#include "handlers/reply.h"
#include "handlers/sale_input.h"
#include "json/writer.h"

namespace kez {
namespace {

using sales::Problem;

// Rejects missing, unparseable, zero and negative ids, so the handlers answer 400 before the desk
// is asked.
std::optional<int32_t> PathID(const http::Request& req, const char* name) {
  auto id = ParseID(req.Var(name));
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// disagreement is written only when agrees is false.
void WriteFigures(json::Writer& j, const sales::LineFiguresRow& f) {
  j.BeginObject();
  j.Key("line_item_id");
  j.Int(f.line_item_id);
  j.Key("item_number");
  j.String(f.item_number);
  j.Key("title");
  j.String(f.title);
  j.Key("quantity");
  j.String(f.quantity);
  j.Key("option");
  j.Bool(f.option);
  j.Key("kind");
  j.String(f.kind);
  j.Key("text_price");
  j.String(f.text_price);
  // Each entry pairs a key with a pointer to its field. An empty figure becomes JSON null rather
  // than an empty string.
  for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"unit_price", &f.unit_price},
                                   {"gross_total", &f.gross_total},
                                   {"discount_percent", &f.discount_percent},
                                   {"discount_total", &f.discount_total},
                                   {"net_unit", &f.net_unit},
                                   {"net_total", &f.net_total}}) {
    j.Key(key);
    if (value->empty()) {
      j.Null();
    } else {
      j.String(*value);
    }
  }
  j.Key("counts");
  j.Bool(f.counts);
  j.Key("agrees");
  j.Bool(f.agrees);
  if (!f.agrees) {
    j.Key("disagreement");
    j.String(f.disagreement);
  }
  j.EndObject();
}

// The totals' members, into an object the caller has begun.
void WriteTotalsMembers(json::Writer& j, const sales::DocumentTotals& t) {
  j.Key("gst");
  j.Bool(t.gst);
  j.Key("gst_rate");
  j.String(t.gst_rate);
  j.Key("subtotal");
  j.String(t.totals.subtotal);
  j.Key("gst_amount");
  j.String(t.totals.gst);
  j.Key("total");
  j.String(t.totals.total);
  j.Key("stored_lines_agree");
  j.Bool(t.stored_lines_agree);
}

// A line just written, with its figures and the document's new totals.
void WriteLine(http::ResponseWriter& w, int status, const sales::SaleDesk& desk, const LineItem& item) {
  // Totals are read after the write in a separate desk call, so the reply shows the document as it
  // stands once the line is stored.
  auto totals = desk.Totals(Context::Background(), item.document_id);
  if (!totals.problem.ok()) return WriteProblem(w, totals.problem);
  std::string out;
  json::Writer j(&out);
  j.BeginObject();
  j.Key("id");
  j.Int(item.id);
  j.Key("line");
  j.Record(item);
  // Only the written line's figures are included; if no row matches its id, the figures key is
  // left out.
  for (const sales::LineFiguresRow& f : totals.value.lines) {
    if (f.line_item_id != item.id) continue;
    j.Key("figures");
    WriteFigures(j, f);
  }
  j.Key("totals");
  j.BeginObject();
  WriteTotalsMembers(j, totals.value);
  j.EndObject();
  j.EndObject();
  WriteJSONBody(w, status, std::move(out));
}

void WriteDocumentRows(http::ResponseWriter& w, const Result<std::vector<SaleDocumentRow>>& rows) {
  // A failed listing answers 500; an empty one is an empty JSON list.
  if (!rows.error.ok()) return WriteError(w, 500, rows.error.message());
  std::string out;
  json::Writer j(&out);
  j.List(rows.value);
  WriteJSONBody(w, 200, std::move(out));
}

}  // namespace

void WriteProblem(http::ResponseWriter& w, const Problem& problem) {
  switch (problem.kind) {
    // kNone is success with no body. Issue, UpdateHeader and DeleteLine rely on this when they
    // pass the desk's result straight here.
    case Problem::Kind::kNone: return WriteNoContent(w);
    case Problem::Kind::kInvalid: return WriteError(w, 400, problem.message);
    case Problem::Kind::kNotFound: return WriteError(w, 404, problem.message);
    case Problem::Kind::kConflict: return WriteError(w, 409, problem.message);
    case Problem::Kind::kInternal: break;
  }
  // Internal problems, and any kind the switch does not return for, are logged at error level and
  // answered 500 with their message.
  Log(LogLevel::kError, "Sale desk failed: " + problem.message);
  WriteError(w, 500, problem.message);
}

std::unique_ptr<SalesApiHandler> NewSalesApiHandler(const sales::SaleDesk& desk, DBTX& db) {
  return std::make_unique<SalesApiHandler>(desk, db);
}

void SalesApiHandler::CreateQuote(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid enquiry ID");
  // There is no user check here: the user goes to the desk as it was read, possibly empty.
  auto user = ReadUserID(req);
  if (!user.problem.ok()) return WriteProblem(w, user.problem);
  auto made = desk_.CreateQuote(Context::Background(), *id, user.value);
  if (!made.problem.ok()) return WriteProblem(w, made.problem);
  WriteCreatedID(w, made.value);
}

void SalesApiHandler::EnquiryDocuments(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid enquiry ID");
  WriteDocumentRows(w, SaleStatements(db_).ListEnquiryDocuments(req.context(), *id));
}

void SalesApiHandler::CustomerDocuments(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid customer ID");
  WriteDocumentRows(w, SaleStatements(db_).ListCustomerDocuments(req.context(), *id));
}

void SalesApiHandler::Convert(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto in = ReadConvertInput(req);
  if (!in.problem.ok()) return WriteProblem(w, in.problem);
  auto made = desk_.Convert(Context::Background(), *id, in.value);
  if (!made.problem.ok()) return WriteProblem(w, made.problem);
  std::string out;
  json::Writer j(&out);
  j.BeginObject();
  j.Key("id");
  // id repeats the first entry of ids, which lists every document the conversion made.
  j.Int(made.value.front());
  j.Key("ids");
  j.BeginArray();
  for (int32_t made_id : made.value) j.Int(made_id);
  j.EndArray();
  j.EndObject();
  WriteJSONBody(w, 201, std::move(out));
}

void SalesApiHandler::Revise(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto user = ReadUserID(req);
  if (!user.problem.ok()) return WriteProblem(w, user.problem);
  auto made = desk_.Revise(Context::Background(), *id, user.value);
  if (!made.problem.ok()) return WriteProblem(w, made.problem);
  WriteCreatedID(w, made.value);
}

void SalesApiHandler::UpdateHeader(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto in = ReadHeaderInput(req);
  if (!in.problem.ok()) return WriteProblem(w, in.problem);
  // The desk's result, success or refusal, is the whole reply.
  WriteProblem(w, desk_.UpdateHeader(Context::Background(), *id, in.value));
}

void SalesApiHandler::Issue(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  WriteProblem(w, desk_.Issue(Context::Background(), *id));
}

void SalesApiHandler::Links(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto links = desk_.GetLinks(req.context(), *id);
  if (!links.problem.ok()) return WriteProblem(w, links.problem);
  const sales::Links& l = links.value;
  std::string out;
  json::Writer j(&out);
  j.BeginObject();
  j.Key("document");
  j.Record(l.document);
  j.Key("linked");
  // linked is true when the document's state column is not NULL.
  j.Bool(l.document.state.Valid);
  j.Key("enquiry");
  // The enquiry and the customer are cut down to id and title or name, while source is written as
  // its full record. Each is null when absent.
  if (l.enquiry) {
    j.BeginObject();
    j.Key("id");
    j.Int(l.enquiry->id);
    j.Key("title");
    j.String(l.enquiry->title);
    j.EndObject();
  } else {
    j.Null();
  }
  j.Key("customer");
  if (l.customer) {
    j.BeginObject();
    j.Key("id");
    j.Int(l.customer->id);
    j.Key("name");
    j.String(l.customer->name);
    j.EndObject();
  } else {
    j.Null();
  }
  j.Key("source");
  if (l.source) {
    j.Record(*l.source);
  } else {
    j.Null();
  }
  j.Key("derived");
  j.List(l.derived);
  j.EndObject();
  WriteJSONBody(w, 200, std::move(out));
}

void SalesApiHandler::Totals(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto totals = desk_.Totals(req.context(), *id);
  if (!totals.problem.ok()) return WriteProblem(w, totals.problem);
  const sales::DocumentTotals& t = totals.value;
  std::string out;
  json::Writer j(&out);
  j.BeginObject();
  j.Key("document_id");
  j.Int(*id);
  WriteTotalsMembers(j, t);
  j.Key("lines");
  j.BeginArray();
  for (const sales::LineFiguresRow& f : t.lines) WriteFigures(j, f);
  j.EndArray();
  j.EndObject();
  WriteJSONBody(w, 200, std::move(out));
}

void SalesApiHandler::LinesCsv(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto totals = desk_.Totals(req.context(), *id);
  if (!totals.problem.ok()) return WriteProblem(w, totals.problem);
  const sales::DocumentTotals& t = totals.value;
  // The byte-order mark comes first, ahead of the header row.
  std::string out(csv::kByteOrderMark);
  csv::AppendHeader(&out, {"Item", "Title", "Quantity", "Option", "Unit price", "Discount %", "Discount",
                           "Net total", "In totals"});
  using csv::Kind;
  for (const sales::LineFiguresRow& f : t.lines) {
    // Text lines use their text_price and write it as text; other lines write unit_price as a
    // number.
    const std::string& price = f.kind == "text" ? f.text_price : f.unit_price;
    csv::AppendField(&out, f.item_number, Kind::kNumber);
    out += ',';
    csv::AppendField(&out, f.title);
    out += ',';
    csv::AppendField(&out, f.quantity);
    out += ',';
    csv::AppendField(&out, f.option ? "yes" : "no");
    out += ',';
    csv::AppendField(&out, price, f.kind == "text" ? Kind::kText : Kind::kNumber);
    out += ',';
    csv::AppendField(&out, f.discount_percent, Kind::kNumber);
    out += ',';
    csv::AppendField(&out, f.discount_total, Kind::kNumber);
    out += ',';
    csv::AppendField(&out, f.net_total, Kind::kNumber);
    out += ',';
    csv::AppendField(&out, f.counts ? "yes" : "no");
    csv::EndRecord(&out);
  }
  // Three summary rows follow the lines. Each starts with an empty Item cell and puts its label
  // under Title, then skips six columns with six commas to reach Net total, and leaves In totals
  // empty, so every row has nine cells. With GST on and a gst_rate of "15", the middle label reads
  // "GST 15 %".
  for (const auto& [name, value] :
       {std::pair<std::string, const std::string*>{"Subtotal", &t.totals.subtotal},
        {t.gst ? "GST " + t.gst_rate + " %" : "No GST", &t.totals.gst},
        {"Total", &t.totals.total}}) {
    out += ",";
    csv::AppendField(&out, name);
    out += ",,,,,,";
    csv::AppendField(&out, *value, Kind::kNumber);
    out += ",";
    csv::EndRecord(&out);
  }
  w.header().Set("Content-Type", "text/csv; charset=utf-8");
  // For document 42 the download is named document-42-lines.csv.
  w.header().Set("Content-Disposition",
                 "attachment; filename=\"document-" + std::to_string(*id) + "-lines.csv\"");
  w.WriteHeader(200);
  w.Write(out);
}

void SalesApiHandler::AddLine(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto in = ReadLineInput(req);
  if (!in.problem.ok()) return WriteProblem(w, in.problem);
  auto line = desk_.AddLine(Context::Background(), *id, in.value);
  if (!line.problem.ok()) return WriteProblem(w, line.problem);
  // A new line answers 201 and an edit answers 200; both carry the line, its figures and the new
  // totals.
  WriteLine(w, 201, desk_, line.value);
}

void SalesApiHandler::EditLine(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto line_id = PathID(req, "line");
  if (!line_id) return WriteError(w, 400, "Invalid line item ID");
  auto in = ReadLineInput(req);
  if (!in.problem.ok()) return WriteProblem(w, in.problem);
  auto line = desk_.EditLine(Context::Background(), *id, *line_id, in.value);
  if (!line.problem.ok()) return WriteProblem(w, line.problem);
  WriteLine(w, 200, desk_, line.value);
}

void SalesApiHandler::DeleteLine(http::Request& req, http::ResponseWriter& w) {
  auto id = PathID(req, "id");
  if (!id) return WriteError(w, 400, "Invalid document ID");
  auto line_id = PathID(req, "line");
  if (!line_id) return WriteError(w, 400, "Invalid line item ID");
  // Deleting answers with no body on success.
  WriteProblem(w, desk_.DeleteLine(Context::Background(), *id, *line_id));
}

}  // namespace kez

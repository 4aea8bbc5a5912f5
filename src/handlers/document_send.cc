/*
 * E-mails a document's PDF and keeps a record of each sending. Form fills the send form with a
 * recipient and contact from the enquiry and sale, a subject, and a greeting. Send (browser) and
 * ApiSend (JSON) read the posted fields and hand them to Deliver. Deliver checks them, loads the
 * mail relay and company from settings, renders the PDF through pdf_, sends the message and
 * records it through the desk. Its Outcome has status 200 only when the message went out and was
 * recorded; each caller turns other statuses into an error or the refilled form. History lists
 * past sendings.
 */
#include "handlers/document_send.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "core/integers.h"
#include "core/log.h"
#include "handlers/reply.h"
#include "handlers/request_fields.h"
#include "handlers/sale_replies.h"
#include "json/writer.h"
#include "mail/addresses.h"
#include "mail/smtp.h"
#include "pages/record_value.h"

namespace kez {

using templates::Map;
using templates::RecordsValue;
using templates::Value;

namespace {

using Outcome = DocumentSendHandler::Outcome;

// Maps stored type names to the words used in subjects and bodies; an unknown type reads
// "Document".
std::string KindName(const std::string& type) {
  if (type == "quote") return "Quote";
  if (type == "orderAck") return "Order acknowledgement";
  if (type == "invoice") return "Tax invoice";
  if (type == "packingList") return "Packing list";
  if (type == "purchaseOrder") return "Purchase order";
  return "Document";
}

// "Quote Q-10001 rev. 2".
std::string DocumentName(const Document& d) {
  std::string name = KindName(d.type.value) + " " + d.kez_reference;
  // Revision 0 is left out: "Quote Q-10001", while revision 2 gives "Quote Q-10001 rev. 2".
  if (d.revision > 0) name += " rev. " + std::to_string(d.revision);
  return name;
}

// "Q-10001-rev2.pdf": the reference with anything unsafe in a file name
// replaced.
std::string AttachmentName(const Document& d) {
  std::string name;
  for (char c : d.kez_reference) {
    const auto u = static_cast<unsigned char>(c);
    // Letters, digits, '-', '_' and '.' stay, and any other character becomes '_', so "Q 10/1"
    // gives "Q_10_1". Each character maps to one, so the name is empty only for an empty
    // reference.
    name += (std::isalnum(u) || c == '-' || c == '_' || c == '.') ? c : '_';
  }
  if (name.empty()) name = "document-" + std::to_string(d.id);
  if (d.revision > 0) name += "-rev" + std::to_string(d.revision);
  return name + ".pdf";
}

// A refusal carries no sent_at. The field names the form field to mark, and is empty for a problem
// with the whole request.
Outcome Refused(int status, std::string field, std::string message) {
  return {status, std::move(field), std::move(message), {}};
}

// Both kStartTls and any value outside the listed cases reach the StartTls return.
mail::Security SecurityOf(SmtpSecurity s) {
  switch (s) {
    case SmtpSecurity::kTls: return mail::Security::kTls;
    case SmtpSecurity::kNone: return mail::Security::kNone;
    case SmtpSecurity::kStartTls: break;
  }
  return mail::Security::kStartTls;
}

// The request's fields; a malformed body or a bad user_id is refused.
sales::Problem ReadInput(const http::Request& req, DocumentSendHandler::Input* in) {
  // A field left out of the request keeps the value already in Input. An absent user_id becomes 0,
  // which Deliver refuses.
  RequestFields f;
  if (sales::Problem p = f.Read(req); !p.ok()) return p;
  const std::pair<const char*, std::string*> texts[] = {
      {"to", &in->to}, {"cc", &in->cc}, {"subject", &in->subject}, {"message", &in->message}};
  for (const auto& [key, out] : texts) {
    auto [text, problem] = f.Text(key);
    if (!problem.ok()) return problem;
    if (text) *out = std::move(*text);
  }
  auto [user_id, problem] = f.ID("user_id");
  if (!problem.ok()) return problem;
  in->user_id = user_id.value_or(0);
  // Once sign-in is set up, the one signed in is the one who sends.
  if (req.actor) in->user_id = req.actor->user_id;
  return {};
}

}  // namespace

// The fields, the sender, the document and the settings are all checked before the PDF is made and
// the message sent, so a refused request renders nothing.
Outcome DocumentSendHandler::Deliver(const http::Request& req, int32_t document_id, const Input& in) const {
  const Context& ctx = req.context();
  // Bad entries are looked for before emptiness, so a list with a bad entry names that entry
  // instead of asking for an address.
  if (std::string bad = mail::FirstBadAddress(in.to); !bad.empty()) {
    return Refused(400, "to", "\"" + bad + "\" is not an e-mail address.");
  }
  if (mail::SplitAddresses(in.to).empty()) return Refused(400, "to", "Enter the address to send it to.");
  if (std::string bad = mail::FirstBadAddress(in.cc); !bad.empty()) {
    return Refused(400, "cc", "\"" + bad + "\" is not an e-mail address.");
  }
  if (in.subject.find_first_not_of(" \t") == std::string::npos)
    return Refused(400, "subject", "Enter a subject.");
  if (in.user_id <= 0) return Refused(400, "user_id", "Choose who is sending it.");
  if (auto [user, err] = queries_.GetUser(ctx, in.user_id); !err.ok()) {
    if (err == NoRows()) return Refused(400, "user_id", "No user has that id.");
    return Refused(500, "", err.message());
  }
  auto [doc, doc_err] = queries_.GetDocument(ctx, document_id);
  if (doc_err == NoRows()) return Refused(404, "", "Document not found");
  if (!doc_err.ok()) return Refused(500, "", doc_err.message());

  auto [stored, relay_err] = settings_.LoadRelay(ctx);
  if (!relay_err.ok()) return Refused(500, "", relay_err.message());
  // With no relay host there is nowhere to send, so the 409 points the user to the settings page.
  if (stored.relay.host.empty()) {
    return Refused(409, "", "Sending is not set up: enter the mail server on the settings page.");
  }
  auto [company, company_err] = settings_.LoadCompany(ctx, defaults_);
  if (!company_err.ok()) return Refused(500, "", company_err.message());
  mail::Relay relay;
  relay.host = stored.relay.host;
  relay.port = stored.relay.port;
  relay.security = SecurityOf(stored.relay.security);
  relay.user = stored.relay.user;
  // The password is opened only when a sealed one is stored; otherwise the relay is given none.
  if (!stored.sealed_password.empty()) {
    auto [password, open_err] = box_.Open(stored.sealed_password);
    if (!open_err.ok()) {
      Log("Mail relay password: " + open_err.message());
      return Refused(500, "",
                     "The mail server's password cannot be read: " + open_err.message() +
                         ". Enter it again on the settings page.");
    }
    relay.password = std::move(password);
  }

  auto [pdf, pdf_err] = pdf_(ctx, document_id);
  if (!pdf_err.ok()) return Refused(409, "", "The PDF could not be made: " + pdf_err.message());

  mail::Message message;
  // The sender is the relay's from address when set, otherwise the company's e-mail; the company
  // name is the display name either way.
  message.from = stored.relay.from_address.empty() ? company.email : stored.relay.from_address;
  message.from_name = company.name;
  message.to = mail::SplitAddresses(in.to);
  message.cc = mail::SplitAddresses(in.cc);
  message.subject = in.subject;
  message.text = in.message;
  message.attachments.push_back({AttachmentName(doc), "application/pdf", std::move(pdf)});
  // A relay failure is answered 502, and nothing is recorded because nothing was sent.
  if (Error err = mail::Send(message, relay); !err.ok()) {
    Log("Sending document " + std::to_string(document_id) + " failed: " + err.message());
    return Refused(502, "", err.message());
  }

  sales::SendingRecord record;
  record.user_id = in.user_id;
  record.to = in.to;
  record.cc = in.cc;
  record.subject = in.subject;
  record.sent_at = Timestamp::Now();
  // The message is out: the record is written even if the client has gone.
  if (sales::Problem p = desk_.RecordSending(Context::Background(), document_id, record); !p.ok()) {
    Log("Document " + std::to_string(document_id) + " was sent but not recorded: " + p.message);
    return Refused(500, "", "The message was sent, but recording it failed: " + p.message);
  }
  return {200, "", "Sent.", record.sent_at};
}

void DocumentSendHandler::WriteForm(http::ResponseWriter& w, int32_t document_id, const Input& in,
                                    const Outcome& refusal) const {
  Map data;
  data.Set("DocumentID", document_id);
  data.Set("To", in.to);
  data.Set("Cc", in.cc);
  data.Set("Subject", in.subject);
  data.Set("Message", in.message);
  data.Set("UserID", in.user_id > 0 ? std::to_string(in.user_id) : std::string());
  Map errors;
  // A refusal tied to a field goes into Errors under that field's name, and one without a field
  // goes into Problem. An empty Outcome, as Form passes, shows neither.
  if (!refusal.field.empty()) {
    errors.Set(refusal.field, refusal.message);
  } else if (!refusal.message.empty()) {
    data.Set("Problem", refusal.message);
  }
  data.Set("Errors", Value(std::move(errors)));
  WriteFragment(w, tmpl_, "send-form", Value::Borrowed(data), "text/html; charset=utf-8");
}

void DocumentSendHandler::Form(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  const Context& ctx = req.context();
  auto [links, problem] = desk_.GetLinks(ctx, *id);
  // The links are read first, so a missing document gets the desk's status before the rest is
  // loaded.
  if (!problem.ok()) return WriteError(w, ProblemStatus(problem.kind), problem.message);
  auto [doc, doc_err] = queries_.GetDocument(ctx, *id);
  if (!doc_err.ok()) return WriteError(w, doc_err == NoRows() ? 404 : 500, doc_err.message());
  auto [company, company_err] = settings_.LoadCompany(ctx, defaults_);
  if (!company_err.ok()) return WriteError(w, 500, company_err.message());
  std::string contact_name;
  Input in;
  // A failed sale read is ignored. The enquiry's first name then stands in for the contact, and
  // with neither the greeting is "Hello".
  if (auto [sale, err] = sales_.GetSale(ctx, *id); err.ok()) contact_name = sale.contact;
  if (links.enquiry) {
    const GetEnquiryRow& e = *links.enquiry;
    if (e.contact_email.Valid) in.to = e.contact_email.String;
    if (contact_name.empty() && e.contact_first_name.Valid) contact_name = e.contact_first_name.String;
  }
  const std::string name = DocumentName(doc);
  in.subject = name + " from " + company.name;
  std::string kind = KindName(doc.type.value);
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // For example, with contact Sam, quote Q-10001 and a linked customer: "Dear Sam,\n\nPlease find
  // attached our quote Q-10001 for <customer>.\n\nKind regards,\n<company>\n".
  in.message = (contact_name.empty() ? std::string("Hello") : "Dear " + contact_name) +
               ",\n\nPlease find attached our " + kind + " " + doc.kez_reference +
               (links.customer ? " for " + links.customer->name : std::string()) + ".\n\nKind regards,\n" +
               company.name + "\n";
  WriteForm(w, *id, in, {});
}

void DocumentSendHandler::Send(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  Input in;
  if (sales::Problem p = ReadInput(req, &in); !p.ok()) {
    // The body-level problem of a malformed request has no form field, so it is shown as the
    // form's general problem.
    return WriteForm(w, *id, in, Refused(400, p.field == "body" ? "" : p.field, p.message));
  }
  Outcome out = Deliver(req, *id, in);
  // Success sends the browser on to the document. A 404 gets a plain error, since the form belongs
  // to a document that does not exist.
  if (out.status == 200) return SendToDocument(req, w, *id);
  if (out.status == 404) return WriteError(w, 404, out.message);
  if (!IsPartialRequest(req)) return WriteError(w, out.status, out.message);
  // The form again, as filled in, where the user is looking.
  WriteForm(w, *id, in, out);
}

void DocumentSendHandler::History(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  auto [rows, err] = sendings_.ListForDocument(req.context(), *id);
  if (!err.ok()) return WriteError(w, 500, err.message());
  Map data;
  data.Set("Sendings", RecordsValue(std::move(rows)));
  WriteFragment(w, tmpl_, "send-history", Value::Borrowed(data), "text/html; charset=utf-8");
}

void DocumentSendHandler::ApiSend(http::Request& req, http::ResponseWriter& w) {
  auto id = ParseID(req.Var("id"));
  if (!id) return WriteError(w, 400, kInvalidDocumentID);
  Input in;
  if (sales::Problem p = ReadInput(req, &in); !p.ok()) return WriteError(w, 400, p.message);
  Outcome out = Deliver(req, *id, in);
  if (out.status != 200) {
    // A field refusal is prefixed with the field name, for example "to: "x" is not an e-mail
    // address."
    return WriteError(w, out.status, out.field.empty() ? out.message : out.field + ": " + out.message);
  }
  json::Object o;
  o.SetInt("document_id", *id);
  o.SetString("to", in.to);
  o.SetString("cc", in.cc);
  o.SetString("subject", in.subject);
  o.SetInt("user_id", in.user_id);
  std::string sent_at;
  // The JSON writer formats sent_at as a time, and the text is set raw so it goes in exactly as
  // written.
  json::Writer(&sent_at).Time(out.sent_at);
  o.SetRaw("sent_at", sent_at);
  WriteJSONBody(w, 200, o.ToJson());
}

}  // namespace kez

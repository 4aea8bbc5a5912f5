// DocumentSendHandler: sends a document to its customer by e-mail. The
// "Send" form on a document's page (to, cc, subject, message and who is
// sending; pre-filled with the enquiry's contact and a subject naming the
// document) posts here, and so does the JSON route. The message carries the
// document's PDF, made by the injected DocumentPdf, and goes through the
// relay of the settings (mail/smtp.h).
//
// Only once the relay has taken the message is anything recorded, by the
// sale desk in one transaction (sent time and sender, the enquiry's e-mail
// counter, the history row, and the issue of a draft). A refusal or an
// unreachable relay is shown to the user in the relay's own words and
// nothing is marked sent. The relay's password is opened from its sealed
// form for each message and goes nowhere but to the relay.
// Immutable; shared by all request threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/statements/company_settings.h"
#include "db/statements/document_sendings.h"
#include "db/statements/queries.h"
#include "db/statements/sales.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"
#include "sales/sale_desk.h"
#include "secrets/secret_box.h"

namespace kez {

// The PDF of a document as a customer receives it; an error when none can
// be made (the message says why, for the user).
using DocumentPdf = std::function<Result<std::string>(const Context&, int32_t document_id)>;

class DocumentSendHandler {
 public:
  // `db` is the handle `queries` and `desk` run on; `defaults` the company
  // details of a database whose settings were never saved.
  DocumentSendHandler(const sales::SaleDesk& desk, Queries& queries, DBTX& db, const TemplateManager& tmpl,
                      const secrets::SecretBox& box, DocumentPdf pdf, CompanyDetails defaults)
      : desk_(desk),
        queries_(queries),
        sales_(db),
        settings_(db),
        sendings_(db),
        tmpl_(tmpl),
        box_(box),
        pdf_(std::move(pdf)),
        defaults_(std::move(defaults)) {}

  // GET /sales/document/{id}/send: the form, pre-filled.
  void Form(http::Request& req, http::ResponseWriter& w);
  // POST /sales/document/{id}/send (to, cc, subject, message, user_id): on
  // success the browser goes back to the document; on a refusal the form
  // again, as filled in, with the reason.
  void Send(http::Request& req, http::ResponseWriter& w);
  // GET /sales/document/{id}/sendings: "Sent to … by … on …", oldest first.
  void History(http::Request& req, http::ResponseWriter& w);
  // POST /api/v1/documents/{id}/send: the same fields as JSON; 200 with the
  // sending, 400 naming the field, 404, 409 when sending is not set up, 502
  // with the relay's answer.
  void ApiSend(http::Request& req, http::ResponseWriter& w);

  struct Input {
    std::string to, cc, subject, message;
    int32_t user_id = 0;
  };
  struct Outcome {
    int status = 200;
    std::string field;  // for 400: the refused input
    std::string message;
    Timestamp sent_at;
  };

 private:
  // Checks, sends and records; status 200 on success.
  Outcome Deliver(const http::Request& req, int32_t document_id, const Input& in) const;
  void WriteForm(http::ResponseWriter& w, int32_t document_id, const Input& in, const Outcome& refusal) const;

  const sales::SaleDesk& desk_;
  Queries& queries_;
  SaleStatements sales_;
  CompanySettings settings_;
  DocumentSendings sendings_;
  const TemplateManager& tmpl_;
  const secrets::SecretBox& box_;
  DocumentPdf pdf_;
  CompanyDetails defaults_;
};

}  // namespace kez

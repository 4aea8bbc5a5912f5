// How the sale pages answer the sale desk: the HTTP status of a problem's
// kind, the problem as a sentence to show beside a field or in a notice,
// and sending the browser on to a document. Shared by the sale box and the
// line editor (sale_pages.cc, sale_line_pages.cc).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/nullable.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "sales/sale_desk.h"

namespace kez {

inline constexpr std::string_view kInvalidDocumentID = "Invalid document ID";
// The state of a document that may no longer change.
inline constexpr std::string_view kIssuedState = "issued";

// 400, 404, 409; 500 for a failure of the database (and for no problem).
int ProblemStatus(sales::Problem::Kind kind);

// The desk's message without the field name it starts with ("quantity:
// give a number" becomes "Give a number."), as a sentence for the page.
std::string ProblemSentence(const sales::Problem& problem);

// Sends the browser to the document's page: htmx follows HX-Redirect, a
// plain form post gets a 303.
void SendToDocument(const http::Request& req, http::ResponseWriter& w, int32_t document_id);

// The text of a nullable column, empty when NULL.
inline std::string TextOf(const NullableString& s) { return s.Valid ? s.String : std::string(); }

}  // namespace kez

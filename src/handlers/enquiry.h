// EnquiryHandler: the JSON interface to the enquiry register. Lists page by
// `page` (150 rows), an archived view, search, and create, update and status
// change answer the whole enquiry read back from the database. Delete
// archives; Undelete restores. Immutable; shared by all requests.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"

namespace kez {

class EnquiryHandler {
 public:
  explicit EnquiryHandler(Queries& queries) : queries_(queries) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);
  void Undelete(http::Request& req, http::ResponseWriter& w);
  void UpdateStatus(http::Request& req, http::ResponseWriter& w);
  void MarkSubmitted(http::Request& req, http::ResponseWriter& w);
  void Search(http::Request& req, http::ResponseWriter& w);

 private:
  // Reads enquiry `id` back after a change and answers it with `status`;
  // every failure of the read, no row included, is a database failure.
  void AnswerReadBack(const Context& ctx, int32_t id, int status, http::ResponseWriter& w);

  Queries& queries_;
};

std::unique_ptr<EnquiryHandler> NewEnquiryHandler(Queries& queries);

// Rows per page of the enquiry lists.
inline constexpr int32_t kEnquiryPageSize = 150;

// The `page` query parameter: 1 when absent, unparsable or below 1.
int32_t ReadEnquiryPage(const http::Request& req);

}  // namespace kez

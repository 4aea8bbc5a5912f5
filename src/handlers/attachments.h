// AttachmentHandler: files uploaded against a principle, each stored under
// webroot/attachments_files with a row that describes it. The upload reads
// a multipart body as it streams in (any size; large files never sit in
// memory) and stores the file whole before its row is inserted; removing an
// attachment only archives its row and keeps the file.
// Immutable; shared by all requests, which may upload concurrently.
#pragma once

#include <memory>

#include "db/statements/queries.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/template_manager.h"

namespace kez {

// Where uploads are stored, relative to the working directory.
inline constexpr char kAttachmentsDir[] = "webroot/attachments_files";

class AttachmentHandler {
 public:
  AttachmentHandler(Queries& queries, const TemplateManager& tmpl) : queries_(queries), tmpl_(tmpl) {}

  void List(http::Request& req, http::ResponseWriter& w);
  void Archived(http::Request& req, http::ResponseWriter& w);
  void Get(http::Request& req, http::ResponseWriter& w);
  // The upload; its route must stream the body (RouteOptions::stream_body).
  void Create(http::Request& req, http::ResponseWriter& w);
  void Update(http::Request& req, http::ResponseWriter& w);
  void Delete(http::Request& req, http::ResponseWriter& w);

 private:
  Queries& queries_;
  const TemplateManager& tmpl_;
};

std::unique_ptr<AttachmentHandler> NewAttachmentHandler(Queries& queries, const TemplateManager& tmpl);

// The start-up check of the upload directory. Removes the temporary files of
// uploads that never finished (the server ended mid-upload): those of a
// process of this machine that is gone, and any left unwritten for an hour;
// uploads that other servers sharing the directory are writing stay. Looks for
// stored files that no attachment row names (it ended between storing a file
// and inserting its row); those are kept. What it found goes into one log
// line; when all is in order it logs nothing.
void CheckAttachmentFiles(const Queries& queries, const Context& ctx);

}  // namespace kez

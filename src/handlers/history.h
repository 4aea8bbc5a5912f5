// HistoryHandler: the history of changes that the database records for
// every write (change_history): a record's changes as JSON
// (GET /api/v1/history/{table}/{id}) and as the "History" panel of its page,
// and putting a change's old values back, or a deleted row, from it. The
// putting back is itself recorded, as "restored". Nothing here edits the
// history. Immutable; shared by all request threads.
#pragma once

#include <array>
#include <string_view>

#include "db/statements/change_history.h"
#include "http/request.h"
#include "http/response_writer.h"
#include "pages/extra_pages.h"

namespace kez {

class HistoryHandler {
 public:
  HistoryHandler(const ChangeHistory& history, const ExtraPages& pages) : history_(history), pages_(pages) {}

  // The page files the panel renders; ExtraPages loads them at start-up.
  static const std::array<std::string_view, 1>& PageKeys();

  // GET /api/v1/history/{table}/{id}: newest first, each change with when,
  // who, what and every changed field's old and new value.
  void Api(http::Request& req, http::ResponseWriter& w);
  // GET /history/{table}/{id}: the panel fragment of the record's page.
  void Panel(http::Request& req, http::ResponseWriter& w);
  // POST /history/changes/{change}/restore (and under /api/v1): puts back
  // the old values of a change, or the row that a deletion removed. The
  // panel asks with its own table and id, and gets itself back.
  void Restore(http::Request& req, http::ResponseWriter& w);

 private:
  const ChangeHistory& history_;
  const ExtraPages& pages_;
};

}  // namespace kez

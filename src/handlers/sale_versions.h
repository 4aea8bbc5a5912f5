// Versions of what the sale pages' forms edit: a document's details (its
// documents row and its sale row together) and a line item. The forms send
// back the version they showed; the sale desk runs the check made here in
// its own transaction, once the document is locked, so a save over someone
// else's newer change is refused (409) and the form comes back with the
// user's input, their values beside it and their version to save over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/models.h"
#include "records/sales.h"
#include "sales/sale_desk.h"
#include "templates/value.h"

namespace kez {

// What a refused save found; empty `current` when it was not refused.
struct StaleSave {
  std::string current;      // the version now stored, for the form to carry
  templates::Value theirs;  // [{Label, Theirs, Yours}] of the fields that differ
  bool stale() const { return !current.empty(); }
};

// One field of a form: its label, the stored value and the typed one.
struct FieldPair {
  std::string_view label;
  std::string theirs, yours;
};

// The rows of the fields whose values differ.
templates::Value DifferingRows(const std::vector<FieldPair>& pairs);

// A document's details as stored: the row, and its sale row when it has one.
std::string HeaderVersion(const Document& doc, const DocumentSale* sale);

// The checks, for HeaderInput::unchanged and LineInput::unchanged. `yours`
// is what the user typed; `stale` must outlive the save.
sales::Unchanged HeaderUnchanged(int32_t document_id, std::string version, sales::HeaderInput yours,
                                 StaleSave* stale);
sales::Unchanged LineUnchanged(int32_t line_id, std::string version,
                               std::vector<FieldPair> (*pairs)(const LineItem& stored,
                                                               const sales::LineInput& yours),
                               sales::LineInput yours, StaleSave* stale);

}  // namespace kez

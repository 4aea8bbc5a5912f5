#include "db/statements/recorded_tables.h"

#include <array>

namespace kez {
namespace {

constexpr std::array<RecordedTable, 24> kRecorded{{
    {"customers", "id", "", "", true, false},
    {"addresses", "id", "customers", "customer_id", true, false},
    {"products", "id", "", "", true, false},
    {"purchase_orders", "id", "", "", true, false},
    {"attachments", "id", "principles", "principle_id", true, false},
    {"enquiries", "id", "", "", true, false},
    {"documents", "id", "", "", true, false},
    {"line_items", "id", "documents", "document_id", true, false},
    {"document_sales", "document_id", "documents", "document_id", true, false},
    // A sending happened and a PDF was made: putting either back would not
    // undo or redo it.
    {"document_sendings", "id", "documents", "document_id", false, false},
    {"pdf_files", "file_name", "documents", "document_id", false, false},
    {"countries", "id", "", "", true, false},
    {"statuses", "id", "", "", true, false},
    {"states", "id", "", "", true, false},
    {"principles", "id", "", "", true, false},
    {"users", "id", "", "", true, false},
    {"customer_categories", "id", "", "", true, false},
    {"product_categories", "id", "", "", true, false},
    {"company_settings", "id", "", "", false, true},
    {"mail_relay", "id", "", "", false, true},
    {"accounts", "id", "", "", false, true},
    {"api_tokens", "id", "accounts", "account_id", false, true},
    // A contact's link to a customer is keyed by both; its history shows on
    // the customer's page, and the person's own fields (users) put back.
    {"customer_contacts", "user_id", "customers", "customer_id", false, false},
    {"country_gst", "country_id", "", "", false, false},
}};

}  // namespace

std::span<const RecordedTable> RecordedTables() { return kRecorded; }

const RecordedTable* FindRecordedTable(std::string_view name) {
  for (const RecordedTable& t : kRecorded) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

}  // namespace kez

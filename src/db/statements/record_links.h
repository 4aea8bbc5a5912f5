// RecordLinks: the statements behind the pages that show one record's
// related records (a customer's enquiries, a principle's attachments). They are kept apart from Queries,
// whose catalogue is fixed, and follow its rules: errors come back unchanged, lists fail whole, no state of
// their own, shared by all request threads without locks.
#pragma once

#include <cstdint>
#include <vector>

#include "db/driver/dbtx.h"
#include "records/models.h"
#include "records/rows.h"

namespace kez {

#define KEZ_NAMED_ROW_FIELDS(X) X(int32_t, id, "ID") X(std::string, name, "Name")
// An id with the name that people know it by.
struct NamedRow {
  KEZ_RECORD(NamedRow, KEZ_NAMED_ROW_FIELDS)
};

class RecordLinks {
 public:
  explicit RecordLinks(DBTX& db) : db_(&db) {}

  // The customer's enquiries, archived ones included, newest first.
  Result<std::vector<ListEnquiriesRow>> ListCustomerEnquiries(const Context& ctx, int32_t customer_id,
                                                              int32_t limit) const;
  // The principle's attachments that are not archived, newest first.
  Result<std::vector<Attachment>> ListPrincipleAttachments(const Context& ctx, int32_t principle_id) const;
  // The principle's archived attachments, the most recently changed first.
  Result<std::vector<Attachment>> ListPrincipleArchivedAttachments(const Context& ctx,
                                                                   int32_t principle_id) const;
  // Brings an archived attachment back into the lists.
  Error RestoreAttachment(const Context& ctx, int32_t id) const;
  // The named categories of customers and of products, by name.
  Result<std::vector<NamedRow>> ListCustomerCategories(const Context& ctx) const;
  Result<std::vector<NamedRow>> ListProductCategories(const Context& ctx) const;

 private:
  DBTX* db_;
};

}  // namespace kez

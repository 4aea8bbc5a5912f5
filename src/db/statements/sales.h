// SaleStatements: the statements of the sale chain (document_sales,
// document_series and the chain's reads of documents, enquiries and line
// items). Kept apart from Queries, whose catalogue is fixed, and following
// its rules: errors come back unchanged, lists fail whole, no state of its
// own. Made over any DBTX: the pool for reads, a transaction for the chain's
// writes, which must take their locks and write in one transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/driver/dbtx.h"
#include "records/sales.h"

namespace kez {

// The enquiry counters that documents move.
enum class EnquiryCounter { kQuotes, kInvoices, kJobs, kEmails };

class SaleStatements {
 public:
  explicit SaleStatements(DBTX& db) : db_(&db) {}

  // The document's place in a sale; NoRows for an unlinked document.
  Result<DocumentSale> GetSale(const Context& ctx, int32_t document_id) const;
  // The same, locking the row until the transaction ends.
  Result<DocumentSale> LockSale(const Context& ctx, int32_t document_id) const;
  Error CreateSale(const Context& ctx, const DocumentSale& sale) const;
  // Writes the header fields a draft may change: gst, contact, comments,
  // commercial comments, and the customer.
  Error UpdateSaleHeader(const Context& ctx, const DocumentSale& sale) const;
  Error MarkIssued(const Context& ctx, int32_t document_id, const Timestamp& at) const;

  // Locks the series of `type` and moves it on by one, answering the number
  // it held. Only inside a transaction: the lock is what keeps numbers unique.
  Result<SeriesNumber> TakeNumber(const Context& ctx, std::string_view type) const;
  // The highest revision in the chain (its rows must be locked by the caller
  // through the chain's first document).
  Result<int32_t> MaxChainRevision(const Context& ctx, int32_t chain_id) const;
  // The highest revision among documents of `type` carrying `reference`
  // (documents from before the chain count their revisions so).
  Result<int32_t> MaxReferenceRevision(const Context& ctx, const std::string& type,
                                       const std::string& reference) const;

  // Whether a document outside chain `chain_id` carries `reference` (which
  // names PDF files, so it must not be shared across chains).
  Result<int32_t> CountReferenceOutsideChain(const Context& ctx, const std::string& reference,
                                             int32_t chain_id) const;

  // The documents of an enquiry, of a customer, and those made from a
  // document, oldest first.
  Result<std::vector<SaleDocumentRow>> ListEnquiryDocuments(const Context& ctx, int32_t enquiry_id) const;
  Result<std::vector<SaleDocumentRow>> ListCustomerDocuments(const Context& ctx, int32_t customer_id) const;
  Result<std::vector<SaleDocumentRow>> ListDerivedDocuments(const Context& ctx, int32_t source_id) const;
  // One document as the lists show it (state NULL when unlinked).
  Result<SaleDocumentRow> GetSaleDocument(const Context& ctx, int32_t document_id) const;

  // The document's line items that are not options, with their product's principle.
  Result<std::vector<LinePrincipleRow>> ListLinePrinciples(const Context& ctx, int32_t document_id) const;
  // How many line items of the document other than `except_id` carry the
  // item number (compared as a number: "3" is 3.00).
  Result<int32_t> CountItemNumber(const Context& ctx, int32_t document_id, const std::string& item_number,
                                  int32_t except_id) const;
  // Adds one to an enquiry's counter.
  Error BumpEnquiryCounter(const Context& ctx, int32_t enquiry_id, EnquiryCounter counter) const;
  // Locks the document's row, so that writes to its lines take turns.
  Error LockDocument(const Context& ctx, int32_t document_id) const;

 private:
  DBTX* db_;
};

}  // namespace kez

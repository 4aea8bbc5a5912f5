// Queries: the one data-access object. Every SQL statement of the system is
// one operation here, named after it; no other code sends SQL. It holds only
// the DBTX (the pool) and no state of its own, so one instance is shared by
// all request threads without locking. Operations never throw, log, retry or
// wrap: database errors come back unchanged, a one-row statement that finds
// nothing returns NoRows(), a list that fails on any row returns no rows, and
// a cancelled context returns Canceled().
#pragma once

#include <string>
#include <vector>

#include "db/driver/dbtx.h"
#include "records/models.h"
#include "records/params.h"
#include "records/rows.h"

namespace kez {

class Queries {
 public:
  explicit Queries(DBTX& db) : db_(&db) {}

  // countries
  Result<std::vector<Country>> GetAllCountries(const Context& ctx) const;
  Result<Country> GetCountry(const Context& ctx, int32_t id) const;
  Result<std::vector<Country>> ListCountries(const Context& ctx, const ListCountriesParams& arg) const;
  Result<std::vector<Country>> SearchCountriesByName(const Context& ctx, const std::string& concat) const;
  Result<ExecResult> CreateCountry(const Context& ctx, const std::string& name) const;
  Error UpdateCountry(const Context& ctx, const UpdateCountryParams& arg) const;
  Error DeleteCountry(const Context& ctx, int32_t id) const;

  // states, principles
  Result<std::vector<State>> GetAllStates(const Context& ctx) const;
  Result<std::vector<Principle>> GetAllPrinciples(const Context& ctx) const;
  Result<Principle> GetPrinciple(const Context& ctx, int32_t id) const;

  // statuses
  Result<std::vector<GetAllStatusesRow>> GetAllStatuses(const Context& ctx) const;
  Result<Status> GetStatus(const Context& ctx, int32_t id) const;
  Result<std::vector<Status>> ListStatuses(const Context& ctx, const ListStatusesParams& arg) const;
  Result<ExecResult> CreateStatus(const Context& ctx, const CreateStatusParams& arg) const;
  Error UpdateStatus(const Context& ctx, const UpdateStatusParams& arg) const;
  Error DeleteStatus(const Context& ctx, int32_t id) const;

  // users
  Result<std::vector<GetAllUsersRow>> GetAllUsers(const Context& ctx) const;
  Result<GetUserRow> GetUser(const Context& ctx, int32_t id) const;

  // customers
  Result<ExecResult> CreateCustomer(const Context& ctx, const CreateCustomerParams& arg) const;
  Result<Customer> GetCustomer(const Context& ctx, int32_t id) const;
  Result<std::vector<Customer>> ListCustomers(const Context& ctx, const ListCustomersParams& arg) const;
  Result<std::vector<Customer>> SearchCustomersByName(const Context& ctx,
                                                      const SearchCustomersByNameParams& arg) const;
  Error UpdateCustomer(const Context& ctx, const UpdateCustomerParams& arg) const;
  Error DeleteCustomer(const Context& ctx, int32_t id) const;

  // addresses
  Result<ExecResult> CreateAddress(const Context& ctx, const CreateAddressParams& arg) const;
  Result<Address> GetAddress(const Context& ctx, int32_t id) const;
  Result<std::vector<GetCustomerAddressesRow>> GetCustomerAddresses(const Context& ctx,
                                                                    int32_t customer_id) const;
  Result<std::vector<Address>> ListAddresses(const Context& ctx, const ListAddressesParams& arg) const;
  Error UpdateAddress(const Context& ctx, const UpdateAddressParams& arg) const;
  Error DeleteAddress(const Context& ctx, int32_t id) const;

  // products
  Result<ExecResult> CreateProduct(const Context& ctx, const CreateProductParams& arg) const;
  Result<Product> GetProduct(const Context& ctx, int32_t id) const;
  Result<std::vector<Product>> ListProducts(const Context& ctx, const ListProductsParams& arg) const;
  Result<std::vector<Product>> SearchProductsByTitle(const Context& ctx,
                                                     const SearchProductsByTitleParams& arg) const;
  Error UpdateProduct(const Context& ctx, const UpdateProductParams& arg) const;
  Error DeleteProduct(const Context& ctx, int32_t id) const;

  // purchase orders
  Result<ExecResult> CreatePurchaseOrder(const Context& ctx, const CreatePurchaseOrderParams& arg) const;
  Result<PurchaseOrder> GetPurchaseOrder(const Context& ctx, int32_t id) const;
  Result<PurchaseOrder> GetPurchaseOrderByDocumentID(const Context& ctx, int32_t document_id) const;
  Result<std::vector<PurchaseOrder>> ListPurchaseOrders(const Context& ctx,
                                                        const ListPurchaseOrdersParams& arg) const;
  Result<std::vector<PurchaseOrder>> SearchPurchaseOrdersByTitle(
      const Context& ctx, const SearchPurchaseOrdersByTitleParams& arg) const;
  Error UpdatePurchaseOrder(const Context& ctx, const UpdatePurchaseOrderParams& arg) const;
  Error DeletePurchaseOrder(const Context& ctx, int32_t id) const;

  // attachments
  Result<ExecResult> CreateAttachment(const Context& ctx, const CreateAttachmentParams& arg) const;
  Result<Attachment> GetAttachment(const Context& ctx, int32_t id) const;
  Result<std::vector<Attachment>> ListAttachments(const Context& ctx, const ListAttachmentsParams& arg) const;
  Result<std::vector<Attachment>> ListArchivedAttachments(const Context& ctx,
                                                          const ListArchivedAttachmentsParams& arg) const;
  Error UpdateAttachment(const Context& ctx, const UpdateAttachmentParams& arg) const;
  // Archives the attachment; the row stays.
  Error DeleteAttachment(const Context& ctx, int32_t id) const;

  // enquiries
  Result<ExecResult> CreateEnquiry(const Context& ctx, const CreateEnquiryParams& arg) const;
  Result<GetEnquiryRow> GetEnquiry(const Context& ctx, int32_t id) const;
  Result<std::vector<ListEnquiriesRow>> ListEnquiries(const Context& ctx,
                                                      const ListEnquiriesParams& arg) const;
  Result<std::vector<ListArchivedEnquiriesRow>> ListArchivedEnquiries(
      const Context& ctx, const ListArchivedEnquiriesParams& arg) const;
  Result<std::vector<SearchEnquiriesRow>> SearchEnquiries(const Context& ctx,
                                                          const SearchEnquiriesParams& arg) const;
  Error UpdateEnquiry(const Context& ctx, const UpdateEnquiryParams& arg) const;
  Error UpdateEnquiryStatus(const Context& ctx, const UpdateEnquiryStatusParams& arg) const;
  Error MarkEnquirySubmitted(const Context& ctx, const MarkEnquirySubmittedParams& arg) const;
  Error ArchiveEnquiry(const Context& ctx, int32_t id) const;
  Error UnarchiveEnquiry(const Context& ctx, int32_t id) const;

  // documents
  Result<ExecResult> CreateDocument(const Context& ctx, const CreateDocumentParams& arg) const;
  Result<Document> GetDocument(const Context& ctx, int32_t id) const;
  Result<GetDocumentWithUserRow> GetDocumentWithUser(const Context& ctx, int32_t id) const;
  Result<std::vector<GetRecentDocumentsRow>> GetRecentDocuments(const Context& ctx, int32_t limit) const;
  Result<std::vector<Document>> ListDocuments(const Context& ctx, const ListDocumentsParams& arg) const;
  Result<std::vector<Document>> ListDocumentsByType(const Context& ctx,
                                                    const ListDocumentsByTypeParams& arg) const;
  Error UpdateDocument(const Context& ctx, const UpdateDocumentParams& arg) const;

  // line items
  Result<ExecResult> CreateLineItem(const Context& ctx, const CreateLineItemParams& arg) const;
  Result<LineItem> GetLineItem(const Context& ctx, int32_t id) const;
  Result<std::vector<GetLineItemsTableRow>> GetLineItemsTable(const Context& ctx, int32_t document_id) const;
  // The largest item number of the document as the database returns it
  // (text such as "3.00"), "0" in the column's form for none.
  Result<RawValue> GetMaxItemNumber(const Context& ctx, int32_t document_id) const;
  Result<std::vector<LineItem>> ListLineItems(const Context& ctx, const ListLineItemsParams& arg) const;
  Result<std::vector<LineItem>> ListLineItemsByDocument(const Context& ctx, int32_t document_id) const;
  Error UpdateLineItem(const Context& ctx, const UpdateLineItemParams& arg) const;
  Error DeleteLineItem(const Context& ctx, int32_t id) const;

  // Every attachment row's stored file name (the `file` column), archived
  // rows included.
  Result<std::vector<std::string>> ListAttachmentFiles(const Context& ctx) const;

  // Transactions: Begin starts one on the database handle (see
  // DBTX::BeginTx); WithTx gives the operations that run inside it.
  Result<std::unique_ptr<Tx>> Begin(const Context& ctx) const { return db_->BeginTx(ctx); }
  static Queries WithTx(Tx& tx) { return Queries(tx); }
  // The handle the operations run on, for the statements kept beside this
  // catalogue (RowReads, RecordLinks).
  DBTX& db() const { return *db_; }
  // Inside a transaction: locks the document's row until the transaction
  // ends, so that work on the document's item numbers takes turns. NoRows()
  // when there is no such document (then nothing is locked).
  Error LockDocumentRow(const Context& ctx, int32_t document_id) const;

 private:
  DBTX* db_;
};

// The Queries over db; db must outlive it.
inline Queries New(DBTX& db) { return Queries(db); }

}  // namespace kez

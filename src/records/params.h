// Argument records: a statement's parameters in placeholder order. Those that
// handlers decode from request bodies share the JSON keys of their table
// record; the others are filled in code.
#pragma once

#include "records/models.h"

// The customer head and tail fields in table order without created, then id as the final
// placeholder; the create list below is the same without id.
#define KEZ_UPDATE_CUSTOMER_PARAMS_FIELDS(X) KEZ_CUSTOMER_HEAD(X) KEZ_CUSTOMER_TAIL(X) X(int32_t, id, "ID")
#define KEZ_CREATE_CUSTOMER_PARAMS_FIELDS(X) KEZ_CUSTOMER_HEAD(X) KEZ_CUSTOMER_TAIL(X)

// Each update list here is the table's data list in column order followed by id, so id is always
// the last placeholder.
#define KEZ_UPDATE_ADDRESS_PARAMS_FIELDS(X) KEZ_ADDRESS_DATA(X) X(int32_t, id, "ID")
#define KEZ_UPDATE_PRODUCT_PARAMS_FIELDS(X) KEZ_PRODUCT_DATA(X) X(int32_t, id, "ID")
#define KEZ_UPDATE_PURCHASE_ORDER_PARAMS_FIELDS(X) KEZ_PURCHASE_ORDER_DATA(X) X(int32_t, id, "ID")
#define KEZ_UPDATE_LINE_ITEM_PARAMS_FIELDS(X) KEZ_LINE_ITEM_DATA(X) X(int32_t, id, "ID")
#define KEZ_UPDATE_STATUS_PARAMS_FIELDS(X) KEZ_STATUS_DATA(X) X(int32_t, id, "ID")
// An attachment update changes only name and description.
#define KEZ_UPDATE_ATTACHMENT_PARAMS_FIELDS(X) \
  X(std::string, name, "Name") X(std::string, description, "Description") X(int32_t, id, "ID")

// Carries no id, created, modified or archived values; the rest keep the table's column order.
#define KEZ_CREATE_ATTACHMENT_PARAMS_FIELDS(X) \
  X(int32_t, principle_id, "PrincipleID")      \
  X(std::string, name, "Name")                 \
  X(std::string, filename, "Filename")         \
  X(std::string, file, "File")                 \
  X(std::string, type, "Type")                 \
  X(int32_t, size, "Size")                     \
  X(std::string, description, "Description")
// Create carries type and created before the REST fields; the update list below drops created, so
// an update carries no creation time.
#define KEZ_CREATE_DOCUMENT_PARAMS_FIELDS(X) \
  X(kez::DocumentsType, type, "Type") X(kez::Timestamp, created, "Created") KEZ_DOCUMENT_REST(X)
#define KEZ_UPDATE_DOCUMENT_PARAMS_FIELDS(X) \
  X(kez::DocumentsType, type, "Type") KEZ_DOCUMENT_REST(X) X(int32_t, id, "ID")
// An enquiry is created with its creation time, the form body and archived, but no submitted time
// or counts.
#define KEZ_CREATE_ENQUIRY_PARAMS_FIELDS(X) \
  X(kez::Timestamp, created, "Created") KEZ_ENQUIRY_BODY(X) X(int8_t, archived, "Archived")
// Here submitted follows the body, while the table record lists it before; each order has to match
// its own statement's placeholders.
#define KEZ_UPDATE_ENQUIRY_PARAMS_FIELDS(X) \
  KEZ_ENQUIRY_BODY(X) X(kez::NullableTime, submitted, "Submitted") X(int32_t, id, "ID")
// Narrow updates that set only the status, or below only the submitted time, of one enquiry.
#define KEZ_UPDATE_ENQUIRY_STATUS_PARAMS_FIELDS(X) X(int32_t, status_id, "StatusID") X(int32_t, id, "ID")
#define KEZ_MARK_ENQUIRY_SUBMITTED_PARAMS_FIELDS(X) \
  X(kez::NullableTime, submitted, "Submitted") X(int32_t, id, "ID")
#define KEZ_UPDATE_COUNTRY_PARAMS_FIELDS(X) X(std::string, name, "Name") X(int32_t, id, "ID")

// Limit comes before offset, in the order of their placeholders.
#define KEZ_PAGE_FIELDS(X) X(int32_t, limit, "Limit") X(int32_t, offset, "Offset")
#define KEZ_LIST_DOCUMENTS_BY_TYPE_PARAMS_FIELDS(X) X(kez::DocumentsType, type, "Type") KEZ_PAGE_FIELDS(X)
// The upper-case keys name the search placeholders; the two- and three-field forms below add
// CONCAT_2 and CONCAT_3 before the paging fields.
#define KEZ_SEARCH1_PARAMS_FIELDS(X) X(std::string, concat, "CONCAT") KEZ_PAGE_FIELDS(X)
#define KEZ_SEARCH2_PARAMS_FIELDS(X) \
  X(std::string, concat, "CONCAT") X(std::string, concat_2, "CONCAT_2") KEZ_PAGE_FIELDS(X)
#define KEZ_SEARCH3_PARAMS_FIELDS(X) \
  X(std::string, concat, "CONCAT")   \
  X(std::string, concat_2, "CONCAT_2") X(std::string, concat_3, "CONCAT_3") KEZ_PAGE_FIELDS(X)

namespace kez {

struct CreateAddressParams {
  // The create records reuse a data list without id, so they always match the table's column
  // order.
  KEZ_RECORD(CreateAddressParams, KEZ_ADDRESS_DATA)
};
struct UpdateAddressParams {
  KEZ_RECORD(UpdateAddressParams, KEZ_UPDATE_ADDRESS_PARAMS_FIELDS)
};
struct CreateCustomerParams {
  KEZ_RECORD(CreateCustomerParams, KEZ_CREATE_CUSTOMER_PARAMS_FIELDS)
};
struct UpdateCustomerParams {
  KEZ_RECORD(UpdateCustomerParams, KEZ_UPDATE_CUSTOMER_PARAMS_FIELDS)
};
struct CreateProductParams {
  KEZ_RECORD(CreateProductParams, KEZ_PRODUCT_DATA)
};
struct UpdateProductParams {
  KEZ_RECORD(UpdateProductParams, KEZ_UPDATE_PRODUCT_PARAMS_FIELDS)
};
struct CreatePurchaseOrderParams {
  KEZ_RECORD(CreatePurchaseOrderParams, KEZ_PURCHASE_ORDER_DATA)
};
struct UpdatePurchaseOrderParams {
  KEZ_RECORD(UpdatePurchaseOrderParams, KEZ_UPDATE_PURCHASE_ORDER_PARAMS_FIELDS)
};
struct CreateLineItemParams {
  KEZ_RECORD(CreateLineItemParams, KEZ_LINE_ITEM_DATA)
};
struct UpdateLineItemParams {
  KEZ_RECORD(UpdateLineItemParams, KEZ_UPDATE_LINE_ITEM_PARAMS_FIELDS)
};
struct CreateStatusParams {
  KEZ_RECORD(CreateStatusParams, KEZ_STATUS_DATA)
};
struct UpdateStatusParams {
  KEZ_RECORD(UpdateStatusParams, KEZ_UPDATE_STATUS_PARAMS_FIELDS)
};
struct UpdateAttachmentParams {
  KEZ_RECORD(UpdateAttachmentParams, KEZ_UPDATE_ATTACHMENT_PARAMS_FIELDS)
};

struct CreateAttachmentParams {
  KEZ_RECORD(CreateAttachmentParams, KEZ_CREATE_ATTACHMENT_PARAMS_FIELDS)
};
struct CreateDocumentParams {
  KEZ_RECORD(CreateDocumentParams, KEZ_CREATE_DOCUMENT_PARAMS_FIELDS)
};
struct UpdateDocumentParams {
  KEZ_RECORD(UpdateDocumentParams, KEZ_UPDATE_DOCUMENT_PARAMS_FIELDS)
};
struct CreateEnquiryParams {
  KEZ_RECORD(CreateEnquiryParams, KEZ_CREATE_ENQUIRY_PARAMS_FIELDS)
};
struct UpdateEnquiryParams {
  KEZ_RECORD(UpdateEnquiryParams, KEZ_UPDATE_ENQUIRY_PARAMS_FIELDS)
};
struct UpdateEnquiryStatusParams {
  KEZ_RECORD(UpdateEnquiryStatusParams, KEZ_UPDATE_ENQUIRY_STATUS_PARAMS_FIELDS)
};
struct MarkEnquirySubmittedParams {
  KEZ_RECORD(MarkEnquirySubmittedParams, KEZ_MARK_ENQUIRY_SUBMITTED_PARAMS_FIELDS)
};
struct UpdateCountryParams {
  KEZ_RECORD(UpdateCountryParams, KEZ_UPDATE_COUNTRY_PARAMS_FIELDS)
};

// Paging of the list statements.
struct PageParams {
  // The twelve list statements below alias this record, so a field added here changes the
  // parameters of every one of them.
  KEZ_RECORD(PageParams, KEZ_PAGE_FIELDS)
};
using ListAddressesParams = PageParams;
using ListArchivedAttachmentsParams = PageParams;
using ListAttachmentsParams = PageParams;
using ListCountriesParams = PageParams;
using ListCustomersParams = PageParams;
using ListDocumentsParams = PageParams;
using ListArchivedEnquiriesParams = PageParams;
using ListEnquiriesParams = PageParams;
using ListLineItemsParams = PageParams;
using ListProductsParams = PageParams;
using ListPurchaseOrdersParams = PageParams;
using ListStatusesParams = PageParams;

struct ListDocumentsByTypeParams {
  // The document type comes first, before limit and offset.
  KEZ_RECORD(ListDocumentsByTypeParams, KEZ_LIST_DOCUMENTS_BY_TYPE_PARAMS_FIELDS)
};
// LIKE searches: the caller puts the same search text into every concat field.
struct SearchCustomersByNameParams {
  // Two concat fields, so the same search text is given twice.
  KEZ_RECORD(SearchCustomersByNameParams, KEZ_SEARCH2_PARAMS_FIELDS)
};
struct SearchEnquiriesParams {
  // Three concat fields, each filled with the same search text.
  KEZ_RECORD(SearchEnquiriesParams, KEZ_SEARCH3_PARAMS_FIELDS)
};
struct SearchProductsByTitleParams {
  // Product and purchase-order title searches share the one-field form with paging.
  KEZ_RECORD(SearchProductsByTitleParams, KEZ_SEARCH1_PARAMS_FIELDS)
};
struct SearchPurchaseOrdersByTitleParams {
  KEZ_RECORD(SearchPurchaseOrdersByTitleParams, KEZ_SEARCH1_PARAMS_FIELDS)
};

}  // namespace kez

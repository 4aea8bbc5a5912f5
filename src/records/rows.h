// Row records: the results of statements that join other tables or select
// part of one. The joined names come through outer joins and are therefore
// nullable: a dangling id gives an invalid name, never a lost row.
#pragma once

#include "records/models.h"

// The names behind an address's state and country ids. Both the state's name and its short form
// are read, because TownLine prefers the short form and falls back to the name. The
// customer-address row and the full enquiry row both use this list.
#define KEZ_ADDRESS_JOIN_NAMES(X)                           \
  X(kez::NullableString, state_name, "StateName")           \
  X(kez::NullableString, state_shortform, "StateShortform") \
  X(kez::NullableString, country_name, "CountryName")
// An address row is the address record's own fields followed by these three names, in that order,
// since each X-list expands its entries in the order they are written.
#define KEZ_GET_CUSTOMER_ADDRESSES_ROW_FIELDS(X) KEZ_ADDRESS_FIELDS(X) KEZ_ADDRESS_JOIN_NAMES(X)

// A document with two people joined in: the user it belongs to and the user who made its PDF. The
// two groups come from separate joins, so either can be invalid while the other is filled.
#define KEZ_GET_DOCUMENT_WITH_USER_ROW_FIELDS(X)                        \
  KEZ_DOCUMENT_FIELDS(X)                                                \
  X(kez::NullableString, user_username, "UserUsername")                 \
  X(kez::NullableString, user_first_name, "UserFirstName")              \
  X(kez::NullableString, user_last_name, "UserLastName")                \
  X(kez::NullableString, user_email, "UserEmail")                       \
  X(kez::NullableString, pdf_creator_username, "PdfCreatorUsername")    \
  X(kez::NullableString, pdf_creator_first_name, "PdfCreatorFirstName") \
  X(kez::NullableString, pdf_creator_last_name, "PdfCreatorLastName")   \
  X(kez::NullableString, pdf_creator_email, "PdfCreatorEmail")

// The people an enquiry names: its user, its customer and its contact. All three enquiry rows
// below include this group.
#define KEZ_ENQUIRY_USER_CUSTOMER_CONTACT(X)                     \
  X(kez::NullableString, user_first_name, "UserFirstName")       \
  X(kez::NullableString, user_last_name, "UserLastName")         \
  X(kez::NullableString, customer_name, "CustomerName")          \
  X(kez::NullableString, contact_first_name, "ContactFirstName") \
  X(kez::NullableString, contact_last_name, "ContactLastName")
// How to reach the enquiry's contact. The short enquiry row leaves these five out; the list row
// and the single-enquiry row carry them.
#define KEZ_ENQUIRY_CONTACT_DETAILS(X)                               \
  X(kez::NullableString, contact_email, "ContactEmail")              \
  X(kez::NullableString, contact_mobile, "ContactMobile")            \
  X(kez::NullableString, contact_direct_phone, "ContactDirectPhone") \
  X(kez::NullableString, contact_phone, "ContactPhone")              \
  X(kez::NullableString, contact_phone_extension, "ContactPhoneExtension")
// The enquiry's status by name, and its principle by both name and short name.
#define KEZ_ENQUIRY_STATUS_PRINCIPLE(X)                   \
  X(kez::NullableString, status_name, "StatusName")       \
  X(kez::NullableString, principle_name, "PrincipleName") \
  X(kez::NullableString, principle_short_name, "PrincipleShortName")

// An enquiry as its list shows it: the enquiry's own fields, then the people, the contact details,
// and the status and principle, in that order.
#define KEZ_LIST_ENQUIRIES_ROW_FIELDS(X) \
  KEZ_ENQUIRY_FIELDS(X)                  \
  KEZ_ENQUIRY_USER_CUSTOMER_CONTACT(X) KEZ_ENQUIRY_CONTACT_DETAILS(X) KEZ_ENQUIRY_STATUS_PRINCIPLE(X)
// One enquiry in full: the list row plus the state and country names of an address.
#define KEZ_GET_ENQUIRY_ROW_FIELDS(X) KEZ_LIST_ENQUIRIES_ROW_FIELDS(X) KEZ_ADDRESS_JOIN_NAMES(X)
// The list row without the contact details; the archived list and the search both return it.
#define KEZ_SHORT_ENQUIRY_ROW_FIELDS(X) \
  KEZ_ENQUIRY_FIELDS(X) KEZ_ENQUIRY_USER_CUSTOMER_CONTACT(X) KEZ_ENQUIRY_STATUS_PRINCIPLE(X)

// A document as the documents list shows it: its sale's customer and
// enquiry (outer joins, so nullable) and the newest PDF file written for it.
#define KEZ_DOCUMENT_LIST_ROW_FIELDS(X)                    \
  X(int32_t, id, "ID")                                     \
  X(kez::DocumentsType, type, "Type")                      \
  X(kez::Timestamp, created, "Created")                    \
  X(std::string, kez_reference, "KezReference")            \
  X(int32_t, revision, "Revision")                         \
  X(kez::NullableString, user_first_name, "UserFirstName") \
  X(kez::NullableString, user_last_name, "UserLastName")   \
  X(kez::NullableInt32, customer_id, "CustomerID")         \
  X(kez::NullableString, customer_name, "CustomerName")    \
  X(kez::NullableInt32, enquiry_id, "EnquiryID")           \
  X(kez::NullableString, enquiry_title, "EnquiryTitle")    \
  X(kez::NullableString, pdf_file, "PdfFile")

// The rows of the customer, product and purchase-order list views: the
// record whole and the names its ids stand for.
#define KEZ_CUSTOMER_LIST_ROW_FIELDS(X) \
  KEZ_CUSTOMER_FIELDS(X) X(kez::NullableString, country_name, "CountryName")
// A product with its principle's name and short name.
#define KEZ_PRODUCT_LIST_ROW_FIELDS(X)                    \
  KEZ_PRODUCT_FIELDS(X)                                   \
  X(kez::NullableString, principle_name, "PrincipleName") \
  X(kez::NullableString, principle_short_name, "PrincipleShortName")
// delivery_status: "Open", "Dispatched" or "Arrived", from the two dates.
#define KEZ_PURCHASE_ORDER_LIST_ROW_FIELDS(X)                        \
  KEZ_PURCHASE_ORDER_FIELDS(X)                                       \
  X(kez::NullableString, principle_name, "PrincipleName")            \
  X(kez::NullableString, principle_short_name, "PrincipleShortName") \
  X(std::string, delivery_status, "DeliveryStatus")

// A document's line with the title and model number of its product. Both are invalid for a line
// without a product, or for one whose product id matches no product.
#define KEZ_GET_LINE_ITEMS_TABLE_ROW_FIELDS(X)          \
  KEZ_LINE_ITEM_FIELDS(X)                               \
  X(kez::NullableString, product_title, "ProductTitle") \
  X(kez::NullableString, model_number, "ModelNumber")

// A status is only its id and name. Nothing is joined, so neither field can be NULL.
#define KEZ_GET_ALL_STATUSES_ROW_FIELDS(X) X(int32_t, id, "ID") X(std::string, name, "Name")

// A user with nothing joined. Every column is a plain value except archived, which can be NULL.
#define KEZ_USER_ROW_FIELDS(X)            \
  X(int32_t, id, "ID")                    \
  X(std::string, username, "Username")    \
  X(std::string, first_name, "FirstName") \
  X(std::string, last_name, "LastName")   \
  X(std::string, email, "Email")          \
  X(kez::UsersType, type, "Type")         \
  X(bool, enabled, "Enabled")             \
  X(kez::NullableBool, archived, "Archived")

// A recent document: pdf_filename is a plain string, and the creator's username comes through a
// join and can be NULL. display_name is kept as a kez::RawValue rather than as a typed field.
#define KEZ_GET_RECENT_DOCUMENTS_ROW_FIELDS(X)                     \
  X(int32_t, id, "ID")                                             \
  X(kez::DocumentsType, type, "Type")                              \
  X(kez::Timestamp, created, "Created")                            \
  X(std::string, kez_reference, "KezReference")                    \
  X(std::string, pdf_filename, "PdfFilename")                      \
  X(int32_t, revision, "Revision")                                 \
  X(kez::NullableString, created_by_username, "CreatedByUsername") \
  X(kez::RawValue, display_name, "DisplayName")

namespace kez {

struct GetCustomerAddressesRow {
  KEZ_RECORD(GetCustomerAddressesRow, KEZ_GET_CUSTOMER_ADDRESSES_ROW_FIELDS)
};
struct GetDocumentWithUserRow {
  KEZ_RECORD(GetDocumentWithUserRow, KEZ_GET_DOCUMENT_WITH_USER_ROW_FIELDS)
};
struct ListEnquiriesRow {
  KEZ_RECORD(ListEnquiriesRow, KEZ_LIST_ENQUIRIES_ROW_FIELDS)
};
struct GetEnquiryRow {
  KEZ_RECORD(GetEnquiryRow, KEZ_GET_ENQUIRY_ROW_FIELDS)
};
// ListArchivedEnquiriesRow and SearchEnquiriesRow share the same field list and differ only in
// type.
struct ListArchivedEnquiriesRow {
  KEZ_RECORD(ListArchivedEnquiriesRow, KEZ_SHORT_ENQUIRY_ROW_FIELDS)
};
struct SearchEnquiriesRow {
  KEZ_RECORD(SearchEnquiriesRow, KEZ_SHORT_ENQUIRY_ROW_FIELDS)
};
struct GetLineItemsTableRow {
  KEZ_RECORD(GetLineItemsTableRow, KEZ_GET_LINE_ITEMS_TABLE_ROW_FIELDS)
};
struct GetAllStatusesRow {
  KEZ_RECORD(GetAllStatusesRow, KEZ_GET_ALL_STATUSES_ROW_FIELDS)
};
// GetAllUsersRow and GetUserRow have the same fields.
struct GetAllUsersRow {
  KEZ_RECORD(GetAllUsersRow, KEZ_USER_ROW_FIELDS)
};
struct GetUserRow {
  KEZ_RECORD(GetUserRow, KEZ_USER_ROW_FIELDS)
};
struct DocumentListRow {
  KEZ_RECORD(DocumentListRow, KEZ_DOCUMENT_LIST_ROW_FIELDS)
};
struct CustomerListRow {
  KEZ_RECORD(CustomerListRow, KEZ_CUSTOMER_LIST_ROW_FIELDS)
};
struct ProductListRow {
  KEZ_RECORD(ProductListRow, KEZ_PRODUCT_LIST_ROW_FIELDS)
};
struct PurchaseOrderListRow {
  KEZ_RECORD(PurchaseOrderListRow, KEZ_PURCHASE_ORDER_LIST_ROW_FIELDS)
};
struct GetRecentDocumentsRow {
  KEZ_RECORD(GetRecentDocumentsRow, KEZ_GET_RECENT_DOCUMENTS_ROW_FIELDS)
};

}  // namespace kez

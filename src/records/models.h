// The table records: one per table, fields in column order. Plain values that
// own their texts and are copied freely. The field lists are X-macros so that
// row and argument records made of the same fields reuse them (rows.h,
// params.h) and every description is built from them (models.cc).
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

// X(C++ type, member = JSON key = column, Name)

#define KEZ_ADDRESS_DATA(X)             \
  X(std::string, name, "Name")          \
  X(std::string, address, "Address")    \
  X(std::string, city, "City")          \
  X(int32_t, state_id, "StateID")       \
  X(int32_t, country_id, "CountryID")   \
  X(int32_t, customer_id, "CustomerID") \
  X(std::string, type, "Type")          \
  X(std::string, postcode, "Postcode")
// The table record puts id first; the data list without it also serves CreateAddressParams, and
// with id appended, UpdateAddressParams.
#define KEZ_ADDRESS_FIELDS(X) X(int32_t, id, "ID") KEZ_ADDRESS_DATA(X)

// Listed whole rather than split, so the attachment parameter lists in params.h repeat some of
// these fields by hand and must follow any rename here.
#define KEZ_ATTACHMENT_FIELDS(X)             \
  X(int32_t, id, "ID")                       \
  X(int32_t, principle_id, "PrincipleID")    \
  X(kez::Timestamp, created, "Created")      \
  X(kez::Timestamp, modified, "Modified")    \
  X(std::string, name, "Name")               \
  X(std::string, filename, "Filename")       \
  X(std::string, file, "File")               \
  X(std::string, type, "Type")               \
  X(int32_t, size, "Size")                   \
  X(std::string, description, "Description") \
  X(bool, archived, "Archived")

// A country has only an id and a name; its update parameters repeat the name by hand.
#define KEZ_COUNTRY_FIELDS(X) X(int32_t, id, "ID") X(std::string, name, "Name")

// The customer columns are split around created: HEAD and TAIL together make up both customer
// parameter records, which carry no creation time.
#define KEZ_CUSTOMER_HEAD(X)                  \
  X(std::string, name, "Name")                \
  X(std::string, trading_name, "TradingName") \
  X(kez::NullableString, abn, "Abn")
// The fields after created; the parameter records put them straight after HEAD, so their
// placeholder order skips created.
#define KEZ_CUSTOMER_TAIL(X)                                           \
  X(std::string, notes, "Notes")                                       \
  X(std::string, discount_pricing_policies, "DiscountPricingPolicies") \
  X(std::string, payment_terms, "PaymentTerms")                        \
  X(int32_t, customer_category_id, "CustomerCategoryID")               \
  X(std::string, url, "Url")                                           \
  X(int32_t, country_id, "CountryID")
// Column order is id, the three HEAD fields, created, then the six TAIL fields.
#define KEZ_CUSTOMER_FIELDS(X) \
  X(int32_t, id, "ID") KEZ_CUSTOMER_HEAD(X) X(kez::Timestamp, created, "Created") KEZ_CUSTOMER_TAIL(X)

// Every document column after id, type and created; both document parameter records reuse it, so a
// field added here becomes a placeholder in both.
#define KEZ_DOCUMENT_REST(X)                                  \
  X(int32_t, user_id, "UserID")                               \
  X(int32_t, doc_page_count, "DocPageCount")                  \
  X(std::string, kez_reference, "KezReference")               \
  X(std::string, pdf_filename, "PdfFilename")                 \
  X(kez::Timestamp, pdf_created_at, "PdfCreatedAt")           \
  X(int32_t, pdf_created_by_user_id, "PdfCreatedByUserID")    \
  X(kez::NullableString, shipping_details, "ShippingDetails") \
  X(int32_t, revision, "Revision")                            \
  X(kez::NullableString, bill_to, "BillTo")                   \
  X(kez::NullableString, ship_to, "ShipTo")                   \
  X(kez::Timestamp, email_sent_at, "EmailSentAt")             \
  X(int32_t, email_sent_by_user_id, "EmailSentByUserID")
// Table order is id, type, created, then the REST fields; the printouts read created,
// kez_reference and revision from the resulting record.
#define KEZ_DOCUMENT_FIELDS(X) \
  X(int32_t, id, "ID")         \
  X(kez::DocumentsType, type, "Type") X(kez::Timestamp, created, "Created") KEZ_DOCUMENT_REST(X)

// The columns an enquiry's form edits: from title to posted.
#define KEZ_ENQUIRY_BODY(X)                                       \
  X(std::string, title, "Title")                                  \
  X(int32_t, user_id, "UserID")                                   \
  X(int32_t, customer_id, "CustomerID")                           \
  X(int32_t, contact_id, "ContactID")                             \
  X(int32_t, contact_user_id, "ContactUserID")                    \
  X(int32_t, state_id, "StateID")                                 \
  X(int32_t, country_id, "CountryID")                             \
  X(int32_t, principle_id, "PrincipleID")                         \
  X(int32_t, status_id, "StatusID")                               \
  X(std::string, comments, "Comments")                            \
  X(int32_t, principle_code, "PrincipleCode")                     \
  X(bool, gst, "Gst")                                             \
  X(kez::NullableInt32, billing_address_id, "BillingAddressID")   \
  X(kez::NullableInt32, shipping_address_id, "ShippingAddressID") \
  X(bool, posted, "Posted")
// Wraps the form-edited body with id, created and submitted before it and the four counts and
// archived after it; the enquiry parameter records take only parts of this list.
#define KEZ_ENQUIRY_FIELDS(X)                  \
  X(int32_t, id, "ID")                         \
  X(kez::Timestamp, created, "Created")        \
  X(kez::NullableTime, submitted, "Submitted") \
  KEZ_ENQUIRY_BODY(X)                          \
  X(int32_t, email_count, "EmailCount")        \
  X(int32_t, invoice_count, "InvoiceCount")    \
  X(int32_t, job_count, "JobCount")            \
  X(int32_t, quote_count, "QuoteCount")        \
  X(int8_t, archived, "Archived")

// Every price, discount and price string here is a nullable text column rather than a number;
// TableRows reads gross_unit_price and gross_price, and quantity is free text.
#define KEZ_LINE_ITEM_DATA(X)                                          \
  X(std::string, item_number, "ItemNumber")                            \
  X(bool, option, "Option")                                            \
  X(std::string, quantity, "Quantity")                                 \
  X(std::string, title, "Title")                                       \
  X(std::string, description, "Description")                           \
  X(int32_t, document_id, "DocumentID")                                \
  X(kez::NullableInt32, product_id, "ProductID")                       \
  X(bool, has_text_prices, "HasTextPrices")                            \
  X(int8_t, has_price, "HasPrice")                                     \
  X(kez::NullableString, unit_price_string, "UnitPriceString")         \
  X(kez::NullableString, gross_price_string, "GrossPriceString")       \
  X(kez::NullableInt32, costing_id, "CostingID")                       \
  X(kez::NullableString, gross_unit_price, "GrossUnitPrice")           \
  X(kez::NullableString, net_unit_price, "NetUnitPrice")               \
  X(kez::NullableString, discount_percent, "DiscountPercent")          \
  X(kez::NullableString, discount_amount_unit, "DiscountAmountUnit")   \
  X(kez::NullableString, discount_amount_total, "DiscountAmountTotal") \
  X(kez::NullableString, gross_price, "GrossPrice")                    \
  X(kez::NullableString, net_price, "NetPrice")
// The id comes first in the table record; the data list alone feeds CreateLineItemParams and, with
// id last, UpdateLineItemParams.
#define KEZ_LINE_ITEM_FIELDS(X) X(int32_t, id, "ID") KEZ_LINE_ITEM_DATA(X)

// Listed whole; the purchase-order printout uses the name as the addressed company.
#define KEZ_PRINCIPLE_FIELDS(X)                   \
  X(int32_t, id, "ID")                            \
  X(std::string, name, "Name")                    \
  X(kez::NullableString, short_name, "ShortName") \
  X(int32_t, code, "Code")

// Product columns without id, shared by CreateProductParams and, with id appended,
// UpdateProductParams.
#define KEZ_PRODUCT_DATA(X)                                        \
  X(int32_t, principle_id, "PrincipleID")                          \
  X(int32_t, product_category_id, "ProductCategoryID")             \
  X(std::string, title, "Title")                                   \
  X(std::string, description, "Description")                       \
  X(kez::NullableString, model_number, "ModelNumber")              \
  X(kez::NullableString, model_number_format, "ModelNumberFormat") \
  X(kez::NullableString, notes, "Notes")                           \
  X(bool, stock, "Stock")                                          \
  X(std::string, item_code, "ItemCode")                            \
  X(std::string, item_description, "ItemDescription")
// The table record adds id in front of the shared product data.
#define KEZ_PRODUCT_FIELDS(X) X(int32_t, id, "ID") KEZ_PRODUCT_DATA(X)

// Purchase-order columns without id; the printout reads title, principle_reference, issue_date,
// ordered_from, dispatch_by, deliver_to and shipping_instructions from them.
#define KEZ_PURCHASE_ORDER_DATA(X)                               \
  X(kez::Timestamp, issue_date, "IssueDate")                     \
  X(kez::Timestamp, dispatch_date, "DispatchDate")               \
  X(kez::Timestamp, date_arrived, "DateArrived")                 \
  X(std::string, title, "Title")                                 \
  X(int32_t, principle_id, "PrincipleID")                        \
  X(std::string, principle_reference, "PrincipleReference")      \
  X(int32_t, document_id, "DocumentID")                          \
  X(kez::NullableInt32, currency_id, "CurrencyID")               \
  X(std::string, ordered_from, "OrderedFrom")                    \
  X(std::string, description, "Description")                     \
  X(std::string, dispatch_by, "DispatchBy")                      \
  X(std::string, deliver_to, "DeliverTo")                        \
  X(std::string, shipping_instructions, "ShippingInstructions")  \
  X(std::string, jobs_text, "JobsText")                          \
  X(std::string, freight_forwarder_text, "FreightForwarderText") \
  X(int32_t, parent_purchase_order_id, "ParentPurchaseOrderID")
// The table record adds id in front, while the update parameters put it after the data.
#define KEZ_PURCHASE_ORDER_FIELDS(X) X(int32_t, id, "ID") KEZ_PURCHASE_ORDER_DATA(X)

// Listed whole; shortform and enqform are nullable texts.
#define KEZ_STATE_FIELDS(X)                      \
  X(int32_t, id, "ID")                           \
  X(std::string, name, "Name")                   \
  X(kez::NullableString, shortform, "Shortform") \
  X(kez::NullableString, enqform, "Enqform")

// A status is a name with an optional colour; this list feeds both status parameter records.
#define KEZ_STATUS_DATA(X) X(std::string, name, "Name") X(kez::NullableString, color, "Color")
// The table record adds id in front of the shared status data.
#define KEZ_STATUS_FIELDS(X) X(int32_t, id, "ID") KEZ_STATUS_DATA(X)

namespace kez {

struct Address {
  // A record's members come from the field list handed to KEZ_RECORD, so a member is added or
  // moved by editing the list macro above.
  KEZ_RECORD(Address, KEZ_ADDRESS_FIELDS)
};
struct Attachment {
  KEZ_RECORD(Attachment, KEZ_ATTACHMENT_FIELDS)
};
struct Country {
  KEZ_RECORD(Country, KEZ_COUNTRY_FIELDS)
};
struct Customer {
  // Its created column sits between the head and tail fields, which is why the customer list is
  // split in two.
  KEZ_RECORD(Customer, KEZ_CUSTOMER_FIELDS)
};
struct Document {
  // The quote printout reads kez_reference, revision and created, and the purchase-order printout
  // only revision.
  KEZ_RECORD(Document, KEZ_DOCUMENT_FIELDS)
};
// No statement returns it; the new-enquiry page shows an empty one.
struct Enquiry {
  KEZ_RECORD(Enquiry, KEZ_ENQUIRY_FIELDS)
};
struct LineItem {
  KEZ_RECORD(LineItem, KEZ_LINE_ITEM_FIELDS)
};
struct Principle {
  // A purchase order's printout names this company on page 1.
  KEZ_RECORD(Principle, KEZ_PRINCIPLE_FIELDS)
};
struct Product {
  KEZ_RECORD(Product, KEZ_PRODUCT_FIELDS)
};
struct PurchaseOrder {
  // The printout takes its page-1 lines and its file name from this record.
  KEZ_RECORD(PurchaseOrder, KEZ_PURCHASE_ORDER_FIELDS)
};
struct State {
  KEZ_RECORD(State, KEZ_STATE_FIELDS)
};
struct Status {
  KEZ_RECORD(Status, KEZ_STATUS_FIELDS)
};

}  // namespace kez

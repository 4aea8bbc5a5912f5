// The records of the sale chain: a document's place in a sale (its enquiry,
// customer, source, revision chain and state), the numbering series, and the
// document rows that the chain's lists show. Kept apart from models.h, whose
// records mirror the fixed tables; these mirror the tables the chain added.
#pragma once

#include <cstdint>
#include <string>

#include "core/nullable.h"
#include "core/record.h"
#include "core/text_enums.h"
#include "core/timestamp.h"

// One row of document_sales, columns in order.
#define KEZ_DOCUMENT_SALE_FIELDS(X)                             \
  X(int32_t, document_id, "DocumentID")                         \
  X(kez::NullableInt32, enquiry_id, "EnquiryID")                \
  X(kez::NullableInt32, customer_id, "CustomerID")              \
  X(kez::NullableInt32, source_document_id, "SourceDocumentID") \
  X(int32_t, chain_id, "ChainID")                               \
  X(int32_t, revision, "Revision")                              \
  X(std::string, state, "State")                                \
  X(bool, gst, "Gst")                                           \
  X(std::string, contact, "Contact")                            \
  X(std::string, comments, "Comments")                          \
  X(std::string, commercial_comments, "CommercialComments")     \
  X(kez::NullableTime, issued_at, "IssuedAt")

// A document as the chain's lists show it: what it is, whose it is and its
// state; `state` is NULL for a document the chain does not know (unlinked).
#define KEZ_SALE_DOCUMENT_ROW_FIELDS(X)                         \
  X(int32_t, id, "ID")                                          \
  X(kez::DocumentsType, type, "Type")                           \
  X(kez::Timestamp, created, "Created")                         \
  X(std::string, kez_reference, "KezReference")                 \
  X(int32_t, revision, "Revision")                              \
  X(kez::NullableString, state, "State")                        \
  X(kez::NullableInt32, enquiry_id, "EnquiryID")                \
  X(kez::NullableInt32, customer_id, "CustomerID")              \
  X(kez::NullableInt32, source_document_id, "SourceDocumentID") \
  X(kez::NullableString, enquiry_title, "EnquiryTitle")         \
  X(kez::NullableString, customer_name, "CustomerName")

// A line item with the principle of its product (none for a line without a
// product, or a product without a principle).
#define KEZ_LINE_PRINCIPLE_ROW_FIELDS(X)             \
  X(int32_t, line_item_id, "LineItemID")             \
  X(kez::NullableInt32, principle_id, "PrincipleID") \
  X(kez::NullableString, principle_name, "PrincipleName")

// The next number of a series, read under lock.
#define KEZ_SERIES_NUMBER_FIELDS(X) X(std::string, prefix, "Prefix") X(int32_t, next_number, "NextNumber")

namespace kez {

struct DocumentSale {
  KEZ_RECORD(DocumentSale, KEZ_DOCUMENT_SALE_FIELDS)
};
struct SaleDocumentRow {
  KEZ_RECORD(SaleDocumentRow, KEZ_SALE_DOCUMENT_ROW_FIELDS)
};
struct LinePrincipleRow {
  KEZ_RECORD(LinePrincipleRow, KEZ_LINE_PRINCIPLE_ROW_FIELDS)
};
struct SeriesNumber {
  KEZ_RECORD(SeriesNumber, KEZ_SERIES_NUMBER_FIELDS)
};

}  // namespace kez

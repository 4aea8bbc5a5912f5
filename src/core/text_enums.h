// The two text enumerations of the schema, documents.type and users.type:
// the text as stored, with names for the kinds that have a meaning, read from
// a fetched column through their own Scan. Plain copyable values.
#pragma once

#include <string>
#include <string_view>

namespace kez {

class Error;
struct ColumnValue;

// documents.type. The five kinds below have a meaning; any other text is
// carried unchanged.
struct DocumentsType {
  static constexpr std::string_view kQuote = "quote";
  static constexpr std::string_view kInvoice = "invoice";
  static constexpr std::string_view kPurchaseOrder = "purchaseOrder";
  static constexpr std::string_view kOrderAck = "orderAck";
  static constexpr std::string_view kPackingList = "packingList";

  std::string value;

  // Takes text or bytes; anything else (NULL included) fails with
  // "unsupported scan type for DocumentsType: <type>".
  Error Scan(const ColumnValue& column);
  friend bool operator==(const DocumentsType&, const DocumentsType&) = default;
  friend bool operator==(const DocumentsType& a, std::string_view b) { return a.value == b; }
};

// users.type; its values are never tested.
struct UsersType {
  std::string value;

  // As DocumentsType::Scan, with "UsersType" in the message.
  Error Scan(const ColumnValue& column);
  friend bool operator==(const UsersType&, const UsersType&) = default;
  friend bool operator==(const UsersType& a, std::string_view b) { return a.value == b; }
};

}  // namespace kez

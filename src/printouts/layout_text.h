// The texts that the quote and purchase-order layouts derive from stored
// records: prices read from their text columns, dates in words, reference
// numbers and file names, and the table rows made of stored line items.
// Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/generator.h"
#include "records/models.h"
#include "records/rows.h"

namespace kez::pdf {

// The number at the start of a price text, after leading blanks: an optional
// sign, digits with an optional fraction, an optional exponent. Whatever
// follows is ignored ("15 EA" is 15, "1,234.00" is 1); no number, or one out
// of range, is 0.
double ParsePrice(std::string_view text);

// "7 Mar 2024", "7 March 2024" and "Thursday, 7 March 2024", in the
// timestamp's own offset (UTC for stored times).
std::string ShortDate(const Timestamp& time);
std::string LongDate(const Timestamp& time);
std::string WeekdayDate(const Timestamp& time);

// The reference, with ".<revision>" once the quote has been revised: Q1234.2.
std::string QuoteNumber(const Document& document);
// Q1234.pdf, or Q1234.2_2.pdf at revision 2.
std::string QuoteFileName(const Document& document);
// PO5678.pdf, or PO5678-Rev1.pdf at revision 1.
std::string PurchaseOrderFileName(const PurchaseOrder& order, const Document& document);

// One table row per stored line item, in order: the stored gross unit price
// and gross total (absent: 0), never a product of quantity and price.
std::vector<TableRow> TableRows(const std::vector<GetLineItemsTableRow>& items);

}  // namespace kez::pdf

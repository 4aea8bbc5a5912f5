// DocumentPrintHandler::Gather: a document's paper from the database and the
// sale desk. Money comes as the desk worked it out (decimal texts read back
// into cents); who the paper goes to comes from the document's own bill-to
// and ship-to first, then from its enquiry's addresses.
#include <map>
#include <string>

#include "handlers/document_print.h"
#include "pricing/texts.h"
#include "sales/address_text.h"

namespace kez {
namespace {

// Maps the stored document type to a paper layout; any type not named here, quotes included, is
// drawn as a quote.
papers::PaperKind KindOf(const DocumentsType& type) {
  if (type == DocumentsType::kOrderAck) return papers::PaperKind::kOrderAck;
  if (type == DocumentsType::kInvoice) return papers::PaperKind::kInvoice;
  if (type == DocumentsType::kPackingList) return papers::PaperKind::kPackingList;
  if (type == DocumentsType::kPurchaseOrder) return papers::PaperKind::kPurchaseOrder;
  return papers::PaperKind::kQuote;
}

// Reads a decimal money text as cents; a text that does not parse counts as 0, so that figure
// prints as zero instead of failing the paper.
int64_t Cents(const std::string& decimal) { return pricing::ParseMoney(decimal).value_or(0); }

std::string Text(const NullableString& s) { return s.Valid ? s.String : ""; }

// Joins two name parts with one space and leaves out an empty part, so ("Jo", "") gives "Jo" with
// no stray space.
std::string Joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

// "3" for the stored "3.00", "1.5" for "1.50": item numbers are decimals
// in the database, whole numbers on paper where they are.
std::string ItemNumberText(std::string number) {
  // A number with no point is already whole. Otherwise trailing zeros go, then a bare point:
  // "10.00" becomes "10." and then "10". The loop stops at the point, so zeros before it stay.
  if (number.find('.') == std::string::npos) return number;
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  return number;
}

// Turns the desk's not-found problem into NoRows so the caller can tell a missing document from a
// failure; every other problem keeps its message and code.
Error Failure(const sales::Problem& problem) {
  if (problem.kind == sales::Problem::Kind::kNotFound) return NoRows();
  return Error(problem.message, problem.code);
}

}  // namespace

// Each read must succeed before the paper is filled, except the sale. A missing sale leaves a
// default DocumentSale, with blank contact and comments and no issue date.
Result<papers::Paper> DocumentPrintHandler::Gather(const Context& ctx, int32_t document_id) const {
  papers::Paper p;
  auto [document, doc_err] = queries_.GetDocument(ctx, document_id);
  if (!doc_err.ok()) return {{}, doc_err};
  auto [links, links_problem] = desk_.GetLinks(ctx, document_id);
  if (!links_problem.ok()) return {{}, Failure(links_problem)};
  auto [totals, totals_problem] = desk_.Totals(ctx, document_id);
  if (!totals_problem.ok()) return {{}, Failure(totals_problem)};
  auto [items, items_err] = queries_.ListLineItemsByDocument(ctx, document_id);
  if (!items_err.ok()) return {{}, items_err};
  DocumentSale sale;
  if (auto [found, err] = statements_.GetSale(ctx, document_id); err.ok()) {
    sale = std::move(found);
  } else if (!(err == NoRows())) {
    return {{}, err};
  }
  auto [company, company_err] = company_(ctx);
  if (!company_err.ok()) return {{}, company_err};

  p.kind = KindOf(document.type);
  p.company = std::move(company);
  p.number = document.kez_reference;
  p.revision = document.revision;
  p.date = sale.issued_at.Valid ? sale.issued_at.Time : document.created;
  p.shipping_details = Text(document.shipping_details);
  p.comments = sale.commercial_comments;

  // Who it goes to.
  papers::Party& party = p.party;
  party.bill_to = Text(document.bill_to);
  party.ship_to = Text(document.ship_to);
  // A purchase order goes to its principle, not a customer. The name comes from the principle and
  // the reference from the order, and an empty ship-to falls back to the order's delivery text. A
  // missing order or principle leaves those fields blank instead of failing.
  if (p.kind == papers::PaperKind::kPurchaseOrder) {
    auto [order, order_err] = queries_.GetPurchaseOrderByDocumentID(ctx, document_id);
    if (order_err.ok()) {
      p.customer_reference = order.principle_reference;
      if (party.ship_to.empty()) party.ship_to = order.deliver_to;
      auto [principle, principle_err] = queries_.GetPrinciple(ctx, order.principle_id);
      if (principle_err.ok()) {
        party.name = principle.name;
      } else if (!(principle_err == NoRows())) {
        return {{}, principle_err};
      }
    } else if (!(order_err == NoRows())) {
      return {{}, order_err};
    }
  } else {
    // The customer's name and the sale's contact come first; the enquiry fills only what is still
    // empty.
    if (links.customer) party.name = links.customer->name;
    party.attention = sale.contact;
    if (links.enquiry) {
      const GetEnquiryRow& enquiry = *links.enquiry;
      if (party.name.empty()) party.name = Text(enquiry.customer_name);
      if (party.attention.empty()) {
        party.attention = Joined(Text(enquiry.contact_first_name), Text(enquiry.contact_last_name));
      }
      // Addresses are looked up only when a field is still blank, the enquiry names an address for
      // it, and a customer is linked whose addresses can be searched.
      const bool need_bill = party.bill_to.empty() && enquiry.billing_address_id.Valid;
      const bool need_ship = party.ship_to.empty() && enquiry.shipping_address_id.Valid;
      if ((need_bill || need_ship) && links.customer) {
        auto [addresses, a_err] = queries_.GetCustomerAddresses(ctx, links.customer->id);
        if (!a_err.ok()) return {{}, a_err};
        // The enquiry's address ids are matched against this customer's list; an id not in the
        // list leaves the field blank.
        for (const GetCustomerAddressesRow& a : addresses) {
          if (need_bill && a.id == enquiry.billing_address_id.Int32) {
            party.bill_to = sales::AddressText(party.name, a, false);
          }
          if (need_ship && a.id == enquiry.shipping_address_id.Int32) {
            party.ship_to = sales::AddressText(party.name, a, true);
          }
        }
      }
    }
  }

  // The lines, with the figures the desk worked out for each.
  std::map<int32_t, const LineItem*> by_id;
  // These pointers point into items, which lives to the end of Gather and is not changed, so they
  // stay valid while lines are built.
  for (const LineItem& item : items) by_id[item.id] = &item;
  // Lines follow the desk's order in totals.lines, not the stored order. A row whose line item id
  // is not in items gets no description.
  for (const sales::LineFiguresRow& row : totals.lines) {
    papers::PaperLine line;
    line.item_number = ItemNumberText(row.item_number);
    line.quantity = row.quantity;
    line.title = row.title;
    if (auto it = by_id.find(row.line_item_id); it != by_id.end()) line.description = it->second->description;
    line.option = row.option;
    // Only text and priced rows carry figures; a row of any other kind prints only its number,
    // quantity, title, description and option.
    if (row.kind == "text") {
      line.text_price = row.text_price;
    } else if (row.kind == "priced") {
      line.priced = true;
      line.unit_cents = Cents(row.unit_price);
      if (!row.discount_percent.empty()) {
        line.discount_percent_hundredths = pricing::ParsePercent(row.discount_percent);
      }
      line.discount_cents = Cents(row.discount_total);
      line.total_cents = Cents(row.net_total);
    }
    p.lines.push_back(std::move(line));
  }
  p.totals.gst = totals.gst;
  // A GST rate that does not parse is held as 0 hundredths.
  p.totals.gst_rate_hundredths = pricing::ParsePercent(totals.gst_rate).value_or(0);
  p.totals.subtotal_cents = Cents(totals.totals.subtotal);
  p.totals.gst_cents = Cents(totals.totals.gst);
  p.totals.total_cents = Cents(totals.totals.total);
  return {std::move(p), {}};
}

}  // namespace kez

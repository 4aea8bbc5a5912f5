// The documents of a sale: numbered quotes, conversions, revisions, the
// draft header, issuing and recording a sending. Lines and figures are in sale_lines.cc, links
// in sale_links.cc.
#include "sales/sale_desk.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <utility>

#include "db/statements/company_settings.h"
#include "db/statements/document_sendings.h"
#include "db/statements/queries.h"
#include "db/statements/sales.h"
#include "sales/address_text.h"
#include "sales/input_checks.h"
#include "sales/transaction.h"

namespace kez::sales {

// Internal keeps the failed Error's message and code, and Invalid also names the field the user
// must change. NotFound and Conflict carry only a message. Every function below reports through
// these four.
Problem Internal(const Error& err) { return {Problem::Kind::kInternal, "", err.message(), err.code()}; }
Problem Invalid(std::string field, std::string message) {
  return {Problem::Kind::kInvalid, std::move(field), std::move(message)};
}
Problem NotFound(std::string message) { return {Problem::Kind::kNotFound, "", std::move(message)}; }
Problem Conflict(std::string message) { return {Problem::Kind::kConflict, "", std::move(message)}; }

namespace {

// The two values of a sale row's state. A new, adopted, converted or revised document starts as
// draft. UpdateHeader refuses issued documents, and issuing twice is a conflict.
constexpr std::string_view kDraft = "draft";
constexpr std::string_view kIssued = "issued";

// The staff-facing name of each of the five types; any other type text comes back unchanged.
std::string KindName(std::string_view type) {
  if (type == "quote") return "Quote";
  if (type == "orderAck") return "Order acknowledgement";
  if (type == "invoice") return "Invoice";
  if (type == "packingList") return "Packing list";
  if (type == "purchaseOrder") return "Purchase order";
  return std::string(type);
}

// "an order acknowledgement", "a quote": a kind in the middle of a sentence.
std::string AKind(std::string_view type) {
  // Lower-cases the first letter so the name fits mid-sentence: "Order acknowledgement" becomes
  // "order acknowledgement". Because it starts with a vowel, the result is "an order
  // acknowledgement".
  std::string name = KindName(type);
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  bool vowel = !name.empty() && std::string_view("aeiou").find(name[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + name;
}

// "Quote Q-10001 rev. 2" as staff name a document in a message.
std::string DocumentName(const Document& d) {
  // Revision 0 adds nothing: reference Q-10001 at revision 0 gives "Quote Q-10001".
  std::string name = KindName(d.type.value) + " " + d.kez_reference;
  if (d.revision > 0) name += " rev. " + std::to_string(d.revision);
  return name;
}

// The address text of `id` among the customer's addresses, or none.
NullableString AddressOf(const std::vector<GetCustomerAddressesRow>& addresses, const std::string& customer,
                         const NullableInt32& id, bool ship) {
  // No id gives no address. So does an id that is not among the given customer's addresses, which
  // means another customer's address is never written in.
  if (!id.Valid) return {};
  for (const GetCustomerAddressesRow& a : addresses) {
    if (a.id == id.Int32) return {AddressText(customer, a, ship), true};
  }
  return {};
}

// Only the type, creation time, user and reference are set; every other field keeps
// CreateDocumentParams' defaults.
CreateDocumentParams NewDocument(std::string_view type, const std::string& reference, int32_t user_id) {
  CreateDocumentParams p;
  p.type = DocumentsType{std::string(type)};
  p.created = Timestamp::Now();
  p.user_id = user_id;
  p.kez_reference = reference;
  return p;
}

// The copy of a document's header under a new type and reference.
CreateDocumentParams CopyOf(const Document& from, std::string_view type, const std::string& reference,
                            int32_t user_id, int32_t revision) {
  // Carries over the page count, the shipping details and both address texts. The PDF and e-mail
  // fields stay as NewDocument left them, so the copy starts without the source's PDF or sending.
  CreateDocumentParams p = NewDocument(type, reference, user_id);
  p.doc_page_count = from.doc_page_count;
  p.shipping_details = from.shipping_details;
  p.revision = revision;
  p.bill_to = from.bill_to;
  p.ship_to = from.ship_to;
  return p;
}

// What a line keeps when it is copied into a document of `type`: a packing
// list carries quantities and descriptions, no prices; a purchase order
// goes to the principle without the customer's prices, for the buying
// prices to be entered.
CreateLineItemParams CopyLine(const LineItem& item, int32_t document_id, std::string_view type) {
  CreateLineItemParams li;
  li.item_number = item.item_number;
  li.option = item.option;
  li.quantity = item.quantity;
  li.title = item.title;
  li.description = item.description;
  li.document_id = document_id;
  li.product_id = item.product_id;
  li.costing_id = item.costing_id;
  // has_price is cleared before the early return, so a packing-list or purchase-order line is
  // unpriced even when its source line had a price.
  li.has_price = 0;
  if (type == "packingList" || type == "purchaseOrder") return li;
  li.has_text_prices = item.has_text_prices;
  li.has_price = item.has_price;
  li.unit_price_string = item.unit_price_string;
  li.gross_price_string = item.gross_price_string;
  li.gross_unit_price = item.gross_unit_price;
  li.net_unit_price = item.net_unit_price;
  li.discount_percent = item.discount_percent;
  li.discount_amount_unit = item.discount_amount_unit;
  li.discount_amount_total = item.discount_amount_total;
  li.gross_price = item.gross_price;
  li.net_price = item.net_price;
  return li;
}

// Copies each line in order and returns at the first failed insert, leaving the later lines
// uncopied. Callers pass that Problem straight out of their transaction body.
Problem CopyLines(const Queries& q, const Context& ctx, const std::vector<LineItem>& items,
                  int32_t document_id, std::string_view type) {
  for (const LineItem& item : items) {
    if (auto [r, err] = q.CreateLineItem(ctx, CopyLine(item, document_id, type)); !err.ok())
      return Internal(err);
  }
  return {};
}

// The document's sale row, made for a document from before the chain (it
// stays without an enquiry: never guessed), and locked either way.
Outcome<DocumentSale> LockOrAdopt(const SaleStatements& s, const Context& ctx, const Document& doc) {
  // NoRows means the document has no sale row yet; any other error is internal. The adopted row
  // starts its own chain at the document's id and revision, as a draft with GST. It is locked
  // again after the insert, so the caller gets the stored row under lock.
  auto [sale, err] = s.LockSale(ctx, doc.id);
  if (err.ok()) return {std::move(sale), {}};
  if (!(err == NoRows())) return {{}, Internal(err)};
  DocumentSale adopted;
  adopted.document_id = doc.id;
  adopted.chain_id = doc.id;
  adopted.revision = doc.revision;
  adopted.state = std::string(kDraft);
  adopted.gst = true;
  if (Error create = s.CreateSale(ctx, adopted); !create.ok()) return {{}, Internal(create)};
  auto locked = s.LockSale(ctx, doc.id);
  if (!locked.error.ok()) return {{}, Internal(locked.error)};
  return {std::move(locked.value), {}};
}

// Reads and locks the document; NotFound when there is none.
Outcome<Document> LockDocument(const Queries& q, const SaleStatements& s, const Context& ctx, int32_t id) {
  // The lock comes before the read, so the row read is the one the caller holds locked.
  if (Error err = s.LockDocument(ctx, id); !err.ok()) {
    if (err == NoRows()) return {{}, NotFound("Document not found")};
    return {{}, Internal(err)};
  }
  auto [doc, err] = q.GetDocument(ctx, id);
  if (!err.ok()) return {{}, Internal(err)};
  return {std::move(doc), {}};
}

// The reference is the series' prefix followed by its number: prefix "Q-" and number 10001 give
// "Q-10001". A type with no series row is reported as internal, naming the kind.
Outcome<std::string> TakeReference(const SaleStatements& s, const Context& ctx, std::string_view type) {
  auto [number, err] = s.TakeNumber(ctx, type);
  if (err == NoRows()) return {{}, Internal(Error("No numbering series for " + KindName(type)))};
  if (!err.ok()) return {{}, Internal(err)};
  return {number.prefix + std::to_string(number.next_number), {}};
}

// The enquiry counter that a new document of `type` moves, if any.
std::optional<EnquiryCounter> CounterOf(std::string_view type) {
  if (type == "quote") return EnquiryCounter::kQuotes;
  if (type == "invoice") return EnquiryCounter::kInvoices;
  if (type == "orderAck") return EnquiryCounter::kJobs;
  // Packing lists and purchase orders move no counter.
  return std::nullopt;
}

Problem Bump(const SaleStatements& s, const Context& ctx, const NullableInt32& enquiry_id,
             std::string_view type) {
  auto counter = CounterOf(type);
  // Nothing moves for a type without a counter or for a sale without an enquiry, so Bump can be
  // called for every new document.
  if (!counter || !enquiry_id.Valid) return {};
  if (Error err = s.BumpEnquiryCounter(ctx, enquiry_id.Int32, *counter); !err.ok()) return Internal(err);
  return {};
}

// The purchase_orders row of a purchase-order document: issued today to the
// principle, under the document's reference.
CreatePurchaseOrderParams PurchaseOrderFor(int32_t document_id, const std::string& reference,
                                           const Principle& principle) {
  CreatePurchaseOrderParams po;
  // The issue, dispatch and arrival dates all start at the same moment. The title is the
  // document's reference, and ordered_from is the principle's name.
  po.issue_date = Timestamp::Now();
  po.dispatch_date = po.issue_date;
  po.date_arrived = po.issue_date;
  po.title = reference;
  po.principle_id = principle.id;
  po.document_id = document_id;
  po.ordered_from = principle.name;
  return po;
}

// Which kinds each kind converts into.
bool Converts(std::string_view from, std::string_view to) {
  // An order acknowledgement comes only from a quote. An invoice, packing list or purchase order
  // comes from a quote or an order acknowledgement. Nothing converts into a quote, so, for
  // example, invoice to packing list is false.
  if (to == "orderAck") return from == "quote";
  if (to == "invoice" || to == "packingList" || to == "purchaseOrder") {
    return from == "quote" || from == "orderAck";
  }
  return false;
}

Problem CheckUser(const Queries& q, const Context& ctx, std::optional<int32_t> user_id) {
  // No id passes. A given id must name an existing user; otherwise user_id is reported invalid.
  if (!user_id) return {};
  if (auto [user, err] = q.GetUser(ctx, *user_id); !err.ok()) {
    if (err == NoRows()) return Invalid("user_id", "user_id: no user has the id " + std::to_string(*user_id));
    return Internal(err);
  }
  return {};
}

}  // namespace

// Opens a draft quote from an enquiry in one transaction. It checks the enquiry and the user,
// reads the customer's addresses and takes the next quote number. It then writes the document with
// its address texts, writes its sale row as the head of a new chain, and moves the enquiry's quote
// counter.
Outcome<int32_t> SaleDesk::CreateQuote(const Context& ctx, int32_t enquiry_id,
                                       std::optional<int32_t> user_id) const {
  Outcome<int32_t> out;
  out.problem = InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    auto [enquiry, err] = q.GetEnquiry(ctx, enquiry_id);
    if (err == NoRows()) return NotFound("Enquiry not found");
    if (!err.ok()) return Internal(err);
    if (Problem p = CheckUser(q, ctx, user_id); !p.ok()) return p;
    auto [addresses, addr_err] = q.GetCustomerAddresses(ctx, enquiry.customer_id);
    if (!addr_err.ok()) return Internal(addr_err);
    auto reference = TakeReference(s, ctx, "quote");
    if (!reference.problem.ok()) return reference.problem;

    // Without a given user, the quote belongs to the enquiry's user.
    CreateDocumentParams p = NewDocument("quote", reference.value, user_id.value_or(enquiry.user_id));
    const std::string& customer = enquiry.customer_name.String;
    p.bill_to = AddressOf(addresses, customer, enquiry.billing_address_id, false);
    p.ship_to = AddressOf(addresses, customer, enquiry.shipping_address_id, true);
    auto [created, create_err] = q.CreateDocument(ctx, p);
    if (!create_err.ok()) return Internal(create_err);
    // The insert id is narrowed to int32_t, the type every document id has here.
    const auto id = static_cast<int32_t>(created.InsertID);

    DocumentSale sale;
    sale.document_id = id;
    sale.enquiry_id = {enquiry.id, true};
    sale.customer_id = {enquiry.customer_id, true};
    // A new document heads its own chain, so chain_id is its own id.
    sale.chain_id = id;
    sale.state = std::string(kDraft);
    sale.gst = enquiry.gst;
    // The contact text is "First Last" only when the enquiry has a contact; otherwise it keeps the
    // DocumentSale default.
    if (enquiry.contact_first_name.Valid) {
      sale.contact = enquiry.contact_first_name.String + " " + enquiry.contact_last_name.String;
    }
    if (Error e = s.CreateSale(ctx, sale); !e.ok()) return Internal(e);
    if (Problem b = Bump(s, ctx, sale.enquiry_id, "quote"); !b.ok()) return b;
    out.value = id;
    return {};
  });
  return out;
}

// Creates an empty draft of in.type, optionally tied to an enquiry whose customer and GST setting
// it takes. Without an enquiry, the sale has no enquiry or customer and GST is on.
Outcome<int32_t> SaleDesk::CreateBlank(const Context& ctx, const BlankInput& in) const {
  Outcome<int32_t> out;
  out.problem = InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    if (Problem p = CheckUser(q, ctx, in.user_id); !p.ok()) return p;
    DocumentSale sale;
    sale.state = std::string(kDraft);
    sale.gst = true;
    if (in.enquiry_id) {
      auto [enquiry, err] = q.GetEnquiry(ctx, *in.enquiry_id);
      if (err == NoRows())
        return Invalid("enquiry_id", "enquiry_id: no enquiry has the id " + std::to_string(*in.enquiry_id));
      if (!err.ok()) return Internal(err);
      sale.enquiry_id = {enquiry.id, true};
      sale.customer_id = {enquiry.customer_id, true};
      sale.gst = enquiry.gst;
    }
    std::string reference = in.reference;
    // An empty reference takes the next number of the type's series. A typed reference must be
    // used by no other document; the check passes chain 0 because the new document has no chain
    // yet.
    if (reference.empty()) {
      auto taken = TakeReference(s, ctx, in.type);
      if (!taken.problem.ok()) return taken.problem;
      reference = taken.value;
    } else {
      auto [others, err] = s.CountReferenceOutsideChain(ctx, reference, 0);
      if (!err.ok()) return Internal(err);
      if (others > 0) {
        return Invalid("kez_reference",
                       "A document with the reference \"" + reference +
                           "\" exists already, and the two would share a PDF file. Leave the "
                           "reference empty for the next number, or make a revision of that one.");
      }
    }
    Principle principle;
    // A purchase order needs an existing principle, checked before anything is written.
    if (in.type == "purchaseOrder") {
      if (!in.principle_id)
        return Invalid("principle_id", "Choose the principle the purchase order goes to.");
      auto [found, err] = q.GetPrinciple(ctx, *in.principle_id);
      if (err == NoRows())
        return Invalid("principle_id", "The chosen principle does not exist; choose another.");
      if (!err.ok()) return Internal(err);
      principle = std::move(found);
    }
    CreateDocumentParams p = NewDocument(in.type, reference, in.user_id);
    p.revision = in.revision;
    p.bill_to = in.bill_to;
    p.ship_to = in.ship_to;
    p.shipping_details = in.shipping_details;
    auto [created, create_err] = q.CreateDocument(ctx, p);
    if (!create_err.ok()) return Internal(create_err);
    const auto id = static_cast<int32_t>(created.InsertID);
    sale.document_id = id;
    sale.chain_id = id;
    sale.revision = in.revision;
    if (Error e = s.CreateSale(ctx, sale); !e.ok()) return Internal(e);
    // Its purchase_orders row delivers to the typed ship-to text.
    if (in.type == "purchaseOrder") {
      CreatePurchaseOrderParams po = PurchaseOrderFor(id, reference, principle);
      po.deliver_to = in.ship_to.String;
      if (auto [r, err] = q.CreatePurchaseOrder(ctx, po); !err.ok()) return Internal(err);
    }
    if (Problem b = Bump(s, ctx, sale.enquiry_id, in.type); !b.ok()) return b;
    out.value = id;
    return {};
  });
  return out;
}

Outcome<std::vector<int32_t>> SaleDesk::Convert(const Context& ctx, int32_t document_id,
                                                const ConvertInput& in) const {
  Outcome<std::vector<int32_t>> out;
  const std::string& type = in.type;
  // The target type is checked before the transaction opens; only the four kinds a document can
  // become are accepted.
  if (type != "orderAck" && type != "invoice" && type != "packingList" && type != "purchaseOrder") {
    out.problem =
        Invalid("type", "type: \"" + type + "\" is not one of orderAck, invoice, packingList, purchaseOrder");
    return out;
  }
  out.problem = InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    // out.value is filled by push_back inside the body, so it starts empty each time the body
    // runs.
    out.value.clear();
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    auto source = LockDocument(q, s, ctx, document_id);
    if (!source.problem.ok()) return source.problem;
    const Document& doc = source.value;
    if (!Converts(doc.type.value, type)) {
      std::string from = AKind(doc.type.value);
      // The kind is capitalised to open the sentence: "An invoice cannot be made into an order
      // acknowledgement."
      from[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(from[0])));
      return Conflict(from + " cannot be made into " + AKind(type) + ".");
    }
    if (Problem p = CheckUser(q, ctx, in.user_id); !p.ok()) return p;
    auto sale = LockOrAdopt(s, ctx, doc);
    if (!sale.problem.ok()) return sale.problem;
    // Unless in.again is set, any document already derived from this one with the target type
    // blocks the conversion, and the message names it by its reference.
    if (!in.again) {
      auto [derived, err] = s.ListDerivedDocuments(ctx, document_id);
      if (!err.ok()) return Internal(err);
      for (const SaleDocumentRow& d : derived) {
        if (d.type.value != type) continue;
        return Conflict(DocumentName(doc) + " already has " + AKind(type) + " (" + d.kez_reference +
                        "). Open it, or ask for another one.");
      }
    }
    auto [items, items_err] = q.ListLineItemsByDocument(ctx, document_id);
    if (!items_err.ok()) return Internal(items_err);
    // Without a given user, the new documents belong to the source's user.
    const int32_t user_id = in.user_id.value_or(doc.user_id);

    // One new document with the given lines, linked and counted.
    auto make = [&](const std::vector<LineItem>& lines, int32_t* new_id) -> Problem {
      // Each new document takes the next number of the target type's series.
      auto reference = TakeReference(s, ctx, type);
      if (!reference.problem.ok()) return reference.problem;
      auto [created, err] = q.CreateDocument(ctx, CopyOf(doc, type, reference.value, user_id, 0));
      if (!err.ok()) return Internal(err);
      *new_id = static_cast<int32_t>(created.InsertID);
      // The new sale row inherits the source's sale fields, such as enquiry, customer, GST and
      // comments. It starts its own chain at revision 0, as a never-issued draft that points back
      // at the source.
      DocumentSale link = sale.value;
      link.document_id = *new_id;
      link.source_document_id = {doc.id, true};
      link.chain_id = *new_id;
      link.revision = 0;
      link.state = std::string(kDraft);
      link.issued_at = {};
      if (Error e = s.CreateSale(ctx, link); !e.ok()) return Internal(e);
      if (Problem p = CopyLines(q, ctx, lines, *new_id, type); !p.ok()) return p;
      return Bump(s, ctx, link.enquiry_id, type);
    };

    // Every other kind gets one document carrying all of the source's lines, options included.
    if (type != "purchaseOrder") {
      int32_t id = 0;
      if (Problem p = make(items, &id); !p.ok()) return p;
      out.value.push_back(id);
      return {};
    }

    // Purchase orders: one per principle whose products are on the accepted
    // (non-option) lines, each with its purchase_orders row.
    auto [principles, pr_err] = s.ListLinePrinciples(ctx, document_id);
    if (!pr_err.ok()) return Internal(pr_err);
    // Keyed by principle id, so purchase orders are made, and numbered, in ascending principle
    // order. Rows without a principle are skipped, and each line is found among the items by its
    // id.
    std::map<int32_t, std::pair<std::string, std::vector<LineItem>>> by_principle;
    for (const LinePrincipleRow& row : principles) {
      if (!row.principle_id.Valid) continue;
      for (const LineItem& item : items) {
        if (item.id != row.line_item_id) continue;
        auto& entry = by_principle[row.principle_id.Int32];
        entry.first = row.principle_name.String;
        entry.second.push_back(item);
      }
    }
    // No line matched a principle, so no purchase order is made and the whole conversion fails.
    if (by_principle.empty()) {
      return Conflict(DocumentName(doc) +
                      " has no accepted line with a product of a principle, so there is nothing to order.");
    }
    for (const auto& [principle_id, entry] : by_principle) {
      int32_t id = 0;
      if (Problem p = make(entry.second, &id); !p.ok()) return p;
      // Re-read to learn the reference that make took for the new document.
      auto [made, made_err] = q.GetDocument(ctx, id);
      if (!made_err.ok()) return Internal(made_err);
      Principle principle;
      principle.id = principle_id;
      principle.name = entry.first;
      CreatePurchaseOrderParams po = PurchaseOrderFor(id, made.kez_reference, principle);
      po.description = "For " + DocumentName(doc);
      // The order delivers to the source's ship-to text and names the source in its description.
      po.deliver_to = doc.ship_to.String;
      if (auto [r, err] = q.CreatePurchaseOrder(ctx, po); !err.ok()) return Internal(err);
      out.value.push_back(id);
    }
    return {};
  });
  // On failure no ids are returned, not even those of documents made before the failing step.
  if (!out.problem.ok()) out.value.clear();
  return out;
}

// Makes the next revision of a document: same type and reference, with the header and lines
// copied, as a new draft in the source's chain that points back at the source.
Outcome<int32_t> SaleDesk::Revise(const Context& ctx, int32_t document_id,
                                  std::optional<int32_t> user_id) const {
  Outcome<int32_t> out;
  out.problem = InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    auto source = LockDocument(q, s, ctx, document_id);
    if (!source.problem.ok()) return source.problem;
    const Document& doc = source.value;
    if (Problem p = CheckUser(q, ctx, user_id); !p.ok()) return p;
    auto sale = LockOrAdopt(s, ctx, doc);
    if (!sale.problem.ok()) return sale.problem;
    // Revisions of one chain take turns on its first document's row; the
    // unique key on (chain, revision) backs that up.
    if (sale.value.chain_id != doc.id) {
      // A chain head without a sale row is not an error here; only other failures stop the
      // revision.
      if (auto [root, err] = s.LockSale(ctx, sale.value.chain_id); !err.ok() && !(err == NoRows())) {
        return Internal(err);
      }
    }
    auto [chain_max, chain_err] = s.MaxChainRevision(ctx, sale.value.chain_id);
    if (!chain_err.ok()) return Internal(chain_err);
    // Documents from before the chain counted revisions by reference.
    auto [ref_max, ref_err] = s.MaxReferenceRevision(ctx, doc.type.value, doc.kez_reference);
    if (!ref_err.ok()) return Internal(ref_err);
    // The new revision is one past the highest of the three. For example, the document at 1, its
    // chain at 2 and its reference at 0 give 3.
    const int32_t revision = std::max({chain_max, ref_max, doc.revision}) + 1;

    auto [items, items_err] = q.ListLineItemsByDocument(ctx, document_id);
    if (!items_err.ok()) return Internal(items_err);
    auto [created, err] = q.CreateDocument(
        ctx, CopyOf(doc, doc.type.value, doc.kez_reference, user_id.value_or(doc.user_id), revision));
    if (!err.ok()) return Internal(err);
    const auto id = static_cast<int32_t>(created.InsertID);
    // Unlike in Convert, the chain id is kept, so the revision joins the source's chain.
    DocumentSale link = sale.value;
    link.document_id = id;
    link.source_document_id = {doc.id, true};
    link.revision = revision;
    link.state = std::string(kDraft);
    link.issued_at = {};
    if (Error e = s.CreateSale(ctx, link); !e.ok()) return Internal(e);
    // Lines are copied as for the document's own type, so a revised packing list or purchase order
    // again has unpriced lines.
    if (Problem p = CopyLines(q, ctx, items, id, doc.type.value); !p.ok()) return p;
    out.value = id;
    return {};
  });
  return out;
}

// Changes a draft's header. Text is checked before any database work, and only for fields present
// in the input. Reference and contact are limited to 255 characters; the rest are TEXT columns.
Problem SaleDesk::UpdateHeader(const Context& ctx, int32_t document_id, const HeaderInput& in) const {
  struct Limit {
    const char* field;
    const std::optional<std::string>* text;
    size_t max_chars;  // 0: a TEXT column
  };
  for (const Limit& l :
       {Limit{"reference", &in.reference, 255}, Limit{"contact", &in.contact, 255},
        Limit{"bill_to", &in.bill_to, 0}, Limit{"ship_to", &in.ship_to, 0},
        Limit{"shipping_details", &in.shipping_details, 0}, Limit{"comments", &in.comments, 0},
        Limit{"commercial_comments", &in.commercial_comments, 0}}) {
    if (!l.text->has_value()) continue;
    if (Problem p = CheckText(l.field, **l.text, l.max_chars); !p.ok()) return p;
  }
  if (in.reference) {
    // The reference names the PDF file, so it must be non-empty and free of path separators.
    if (in.reference->empty()) return Invalid("reference", "reference: a document needs a reference");
    if (in.reference->find_first_of("/\\") != std::string::npos) {
      return Invalid("reference", "reference: it names the PDF file, so it cannot contain / or \\");
    }
  }
  return InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    auto locked = LockDocument(q, s, ctx, document_id);
    if (!locked.problem.ok()) return locked.problem;
    // in.unchanged, when set, runs inside the transaction after the lock. Any Problem it returns
    // stops the update before anything is written.
    if (in.unchanged) {
      if (Problem p = in.unchanged(tx); !p.ok()) return p;
    }
    Document& doc = locked.value;
    auto sale = LockOrAdopt(s, ctx, doc);
    if (!sale.problem.ok()) return sale.problem;
    if (sale.value.state == kIssued) {
      return Conflict(DocumentName(doc) + " is issued, so it can no longer change: make a new revision.");
    }
    // A changed reference may repeat one in the document's own chain, as revisions do, but not one
    // outside it.
    if (in.reference && *in.reference != doc.kez_reference) {
      auto [others, err] = s.CountReferenceOutsideChain(ctx, *in.reference, sale.value.chain_id);
      if (!err.ok()) return Internal(err);
      if (others > 0) {
        return Invalid("reference", "reference: \"" + *in.reference +
                                        "\" belongs to another document; its PDF would take that one's file");
      }
    }
    if (in.customer_id) {
      if (auto [c, err] = q.GetCustomer(ctx, *in.customer_id); !err.ok()) {
        if (err == NoRows()) return Invalid("customer_id", "customer_id: no customer has that id");
        return Internal(err);
      }
      sale.value.customer_id = {*in.customer_id, true};
    }
    // An empty text clears the column to NULL rather than storing an empty string.
    auto optional_text = [](const std::string& text) -> NullableString {
      if (text.empty()) return {};
      return {text, true};
    };
    // Every column is written, so the unchanged ones are filled from the document as read. Only
    // the reference, shipping details and the two address texts come from the input.
    UpdateDocumentParams p;
    p.id = doc.id;
    p.type = doc.type;
    p.user_id = doc.user_id;
    p.doc_page_count = doc.doc_page_count;
    p.kez_reference = in.reference.value_or(doc.kez_reference);
    p.pdf_filename = doc.pdf_filename;
    p.pdf_created_at = doc.pdf_created_at;
    p.pdf_created_by_user_id = doc.pdf_created_by_user_id;
    p.shipping_details = in.shipping_details ? optional_text(*in.shipping_details) : doc.shipping_details;
    p.revision = doc.revision;
    p.bill_to = in.bill_to ? optional_text(*in.bill_to) : doc.bill_to;
    p.ship_to = in.ship_to ? optional_text(*in.ship_to) : doc.ship_to;
    p.email_sent_at = doc.email_sent_at;
    p.email_sent_by_user_id = doc.email_sent_by_user_id;
    if (Error err = q.UpdateDocument(ctx, p); !err.ok()) return Internal(err);
    // The sale row is written after the document, with any new customer id set above and whichever
    // optional fields are present.
    if (in.gst) sale.value.gst = *in.gst;
    if (in.contact) sale.value.contact = *in.contact;
    if (in.comments) sale.value.comments = *in.comments;
    if (in.commercial_comments) sale.value.commercial_comments = *in.commercial_comments;
    if (Error err = s.UpdateSaleHeader(ctx, sale.value); !err.ok()) return Internal(err);
    return {};
  });
}

// Marks a draft issued at the current time; issuing a document that is already issued is a
// conflict.
Problem SaleDesk::Issue(const Context& ctx, int32_t document_id) const {
  return InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    auto locked = LockDocument(q, s, ctx, document_id);
    if (!locked.problem.ok()) return locked.problem;
    auto sale = LockOrAdopt(s, ctx, locked.value);
    if (!sale.problem.ok()) return sale.problem;
    if (sale.value.state == kIssued) return Conflict(DocumentName(locked.value) + " is already issued.");
    if (Error err = s.MarkIssued(ctx, document_id, Timestamp::Now()); !err.ok()) return Internal(err);
    return {};
  });
}

// Records that a document was sent. A document not yet issued is issued at the sending time, while
// an issued one keeps its issue time. Then the document's sent fields, the enquiry's e-mail
// counter and a history row are written, all in one transaction.
Problem SaleDesk::RecordSending(const Context& ctx, int32_t document_id, const SendingRecord& sending) const {
  return InTransaction(*db_, ctx, [&](Tx& tx) -> Problem {
    Queries q = Queries::WithTx(tx);
    SaleStatements s(tx);
    DocumentSendings history(tx);
    auto locked = LockDocument(q, s, ctx, document_id);
    if (!locked.problem.ok()) return locked.problem;
    auto sale = LockOrAdopt(s, ctx, locked.value);
    if (!sale.problem.ok()) return sale.problem;
    if (sale.value.state != kIssued) {
      if (Error err = s.MarkIssued(ctx, document_id, sending.sent_at); !err.ok()) return Internal(err);
    }
    if (Error err = history.MarkDocumentSent(ctx, document_id, sending.sent_at, sending.user_id); !err.ok()) {
      return Internal(err);
    }
    if (sale.value.enquiry_id.Valid) {
      Error err = s.BumpEnquiryCounter(ctx, sale.value.enquiry_id.Int32, EnquiryCounter::kEmails);
      if (!err.ok()) return Internal(err);
    }
    // Only the document, time, user, addresses and subject are set on the history row.
    DocumentSendingRow row;
    row.document_id = document_id;
    row.sent_at = sending.sent_at;
    row.user_id = sending.user_id;
    row.to_addresses = sending.to;
    row.cc_addresses = sending.cc;
    row.subject = sending.subject;
    if (Error err = history.Add(ctx, row); !err.ok()) return Internal(err);
    return {};
  });
}

// Read outside any transaction. With no settings row the rate comes from settings_; any other read
// error is internal.
Outcome<int64_t> SaleDesk::GstRate(const Context& ctx) const {
  auto [rate, err] = CompanySettings(*db_).LoadGstRate(ctx);
  if (err == NoRows()) return {settings_.gst_rate_hundredths, {}};
  if (!err.ok()) return {{}, Internal(err)};
  return {rate, {}};
}

}  // namespace kez::sales

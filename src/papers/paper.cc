/*
 * Gives each paper kind its printed heading and builds the PDF file name from the number and
 * revision.
 */
#include "papers/paper.h"

namespace kez::papers {

const char* KindTitle(PaperKind kind) {
  switch (kind) {
    case PaperKind::kQuote: return "Quote";
    case PaperKind::kOrderAck: return "Order acknowledgement";
    case PaperKind::kInvoice: return "Tax invoice";
    case PaperKind::kPackingList: return "Packing list";
    case PaperKind::kPurchaseOrder: return "Purchase order";
  }
  // Reached only for a value outside the five enumerators.
  return "Document";
}

std::string PaperFileName(const Paper& paper) {
  const std::string number = paper.number.empty() ? "document" : paper.number;
  // Number "Q-17" at revision 2 gives "Q-17-r2.pdf".
  return number + "-r" + std::to_string(paper.revision) + ".pdf";
}

}  // namespace kez::papers

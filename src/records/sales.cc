// The descriptions of the sale chain's records (sales.h).
#include "records/sales.h"

namespace kez {

KEZ_DESCRIBE(DocumentSale, KEZ_DOCUMENT_SALE_FIELDS)
KEZ_DESCRIBE(SaleDocumentRow, KEZ_SALE_DOCUMENT_ROW_FIELDS)
KEZ_DESCRIBE(LinePrincipleRow, KEZ_LINE_PRINCIPLE_ROW_FIELDS)
KEZ_DESCRIBE(SeriesNumber, KEZ_SERIES_NUMBER_FIELDS)

}  // namespace kez

// The customer view's rows as a file (record_list_views.h): text columns
// under their own headers, so they fill no record.
#include <array>
#include <string>
#include <utility>

#include "db/statements/record_list_views.h"

namespace kez {
namespace {

constexpr std::string_view kExportCustomerView = R"sql(-- name: ExportCustomerView :many
SELECT c.id, c.name, c.trading_name, c.abn, c.payment_terms, c.url, co.name, DATE_FORMAT(c.created, '%Y-%m-%d')
)sql";

// The whole list's file has the same columns but the country.
constexpr std::array<ExportColumn, 8> kCustomerViewColumns{{{"ID", true},
                                                            {"Name"},
                                                            {"Trading name"},
                                                            {"ABN"},
                                                            {"Payment terms"},
                                                            {"Website"},
                                                            {"Country"},
                                                            {"Customer since"}}};

}  // namespace

Export RecordListViews::CustomerRows(const Context& ctx, const CustomerView& view) const {
  ViewCondition c;
  CustomerCondition(view, &c);
  std::string query = std::string(kExportCustomerView) + std::string(kCustomerViewFrom) + c.where + c.order;
  auto [rows, err] = db_->QueryContext(ctx, query, c.args);
  return Export{kCustomerViewColumns, std::move(rows), err};
}

}  // namespace kez

// The descriptions of the settings and sending records (settings.h).
#include "records/settings.h"

namespace kez {

KEZ_DESCRIBE(CompanySettingsRow, KEZ_COMPANY_SETTINGS_ROW_FIELDS)
KEZ_DESCRIBE(MailRelayRow, KEZ_MAIL_RELAY_ROW_FIELDS)
KEZ_DESCRIBE(SeriesPrefix, KEZ_SERIES_PREFIX_FIELDS)
KEZ_DESCRIBE(DocumentSendingRow, KEZ_DOCUMENT_SENDING_ROW_FIELDS)

}  // namespace kez

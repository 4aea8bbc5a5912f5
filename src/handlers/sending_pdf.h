// The PDF that goes with a document sent by e-mail, until the printed
// papers of every kind are wired in: quotes and purchase orders from the
// existing layouts (printouts/layouts.h), made in a private temporary
// folder and read back; other kinds are refused with a message that says
// so. Shared by all request threads.
#pragma once

#include "db/statements/queries.h"
#include "handlers/document_send.h"

namespace kez {

DocumentPdf LayoutDocumentPdf(Queries& queries);

}  // namespace kez

// The headers of an attachment download. A stored file is always sent as a
// download under a name that cannot break the header, and under a content
// type that a browser will not run as a page or script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kez {

// `attachment; filename="…"; filename*=UTF-8''…`: the plain form holds the
// name with every character outside printable ASCII, and the quote,
// backslash, slash, percent and control characters, replaced by '_'; the
// extended form holds the whole name percent-encoded as UTF-8 (invalid
// UTF-8 bytes become '_'). An empty name is sent as "attachment".
std::string AttachmentDisposition(std::string_view file_name);

// The recorded type when it is one of the common document, image and
// archive types that no browser runs; "application/octet-stream" otherwise
// (HTML, SVG, XML, scripts, anything unknown or malformed).
std::string DownloadContentType(std::string_view recorded);

// The name of the stored file inside the attachments directory, from the
// row's `file` column; rows of older uploads name the folder too
// ("attachments_files/x.pdf"). Nothing when the text could leave the
// directory or name it ("", ".", "..", a '/' or NUL inside).
std::optional<std::string> StoredFileName(std::string_view file_column);

}  // namespace kez

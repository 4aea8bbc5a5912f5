// Reading multipart/form-data bodies as they stream in, for uploads of any
// size. MultipartReader walks the parts of a body one piece at a time and
// never holds more than one read buffer; ReadMultipartForm builds on it and
// gathers a whole form: value parts in memory (with a cap), file parts in
// memory up to a budget and beyond it in anonymous temporary files that
// vanish when the form is destroyed. Used by one request thread; nothing
// throws: failures come back as a status and a message for the client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/file_part.h"
#include "http/form.h"
#include "http/headers.h"
#include "http/multipart_reader.h"
#include "http/request.h"

namespace kez::http {

struct MultipartLimits {
  // File content kept in memory, across all file parts; the rest of a part
  // that would pass it goes to a temporary file.
  size_t max_file_memory = 32 << 20;
  // The text of all value parts together.
  size_t max_value_bytes = 10 << 20;
  size_t max_parts = 1000;
  size_t max_header_bytes = 16 << 10;
  // Where temporary files are made; $TMPDIR or /tmp when empty. On the file
  // system of the files' final place, FilePart::SaveAs needs no copy.
  std::string temp_dir;
};

struct MultipartForm {
  Values values;                // value parts in body order
  std::vector<FilePart> files;  // file parts in body order

  // The first file part of that field name, or nullptr.
  const FilePart* File(std::string_view field_name) const;
};

enum class MultipartStatus {
  kOk,
  kBadBody,        // the request is not a readable multipart form: the client's fault
  kStorageFailed,  // a temporary file could not be made or written
};

// Reads the whole multipart/form-data body of `req` (through its body
// reader, or its buffered body) into `form`. Parts without a form-data name
// are skipped; a part with a non-empty filename parameter is a file, any
// other a value. On failure `error` is the message for the client.
MultipartStatus ReadMultipartForm(Request& req, const MultipartLimits& limits, MultipartForm* form,
                                  std::string* error);

// The same over a body reader and a known boundary.
MultipartStatus ReadMultipartForm(BodyReader& body, std::string_view boundary, const MultipartLimits& limits,
                                  MultipartForm* form, std::string* error);

}  // namespace kez::http

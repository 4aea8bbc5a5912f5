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

#include "http/form.h"
#include "http/headers.h"
#include "http/request.h"

namespace kez::http {

// Walks the parts of one multipart body. The boundary is the Content-Type's
// parameter; lines may end in CRLF or, as the first boundary line decides,
// in LF alone. A preamble before the first boundary and an epilogue after
// the last are skipped (the epilogue is read to the end so the connection
// can carry another request).
class MultipartReader {
 public:
  MultipartReader(BodyReader& body, std::string_view boundary, size_t max_header_bytes = 16 << 10);
  ~MultipartReader();
  MultipartReader(const MultipartReader&) = delete;
  MultipartReader& operator=(const MultipartReader&) = delete;

  // Moves to the next part, skipping what is left of the current one, and
  // fills `headers` with its header fields. False at the end of the body,
  // and on a fault (then error() is not empty).
  bool NextPart(Headers* headers);
  // The next piece of the current part's content: a view into the reader's
  // buffer, valid until the next call. Empty at the end of the part, and on
  // a fault (then error() is not empty).
  std::string_view ReadSome();
  const std::string& error() const { return error_; }

 private:
  enum class State { kPreamble, kHeaders, kContent, kDone, kFailed };
  // Reads more of the body behind what is buffered; false at its end or on a fault.
  bool Fill();
  // The next line (without its '\n'), reading more as needed; fails with
  // `too_long` past max_len bytes.
  bool ReadLine(std::string_view* line, size_t max_len, const char* too_long);
  // Records the first fault; later ones keep it.
  bool Fail(std::string message);
  // After a delimiter at `at`: 1 when it ends the part, 0 when the bytes are
  // content after all, -1 when more bytes are needed to tell.
  int DelimiterEnds(size_t at);
  bool SkipBoundaryLine(size_t at);

  BodyReader& body_;
  std::string boundary_;  // "--" and the boundary
  std::string delimiter_;  // line ending, "--" and the boundary
  size_t max_header_bytes_;
  State state_ = State::kPreamble;
  bool body_ended_ = false;
  std::unique_ptr<char[]> buf_;
  size_t cap_ = 0, begin_ = 0, end_ = 0;
  std::string error_;
};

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

// One uploaded file of a form: its content in memory or in an anonymous
// temporary file that closes (and disappears) with the part. Move-only.
class FilePart {
 public:
  FilePart() = default;
  ~FilePart();
  FilePart(FilePart&& other) noexcept;
  FilePart& operator=(FilePart&& other) noexcept;

  const std::string& field_name() const { return field_name_; }
  // The client's file name reduced to its last path component (everything up
  // to the last '/' dropped); may be empty, "." or "..".
  const std::string& filename() const { return filename_; }
  // The part's Content-Type as the client sent it, "" when it sent none.
  const std::string& content_type() const { return content_type_; }
  int64_t size() const { return size_; }
  bool in_memory() const { return fd_ < 0; }

  enum class SaveResult { kSaved, kExists, kCreateFailed, kWriteFailed };
  // Puts the content into a new file at `path` (mode 0666 less the umask),
  // never replacing one: kExists when the name is taken, kCreateFailed when
  // the file cannot be made, kWriteFailed when writing failed (the partly
  // written file stays). A temporary file on the same file system is linked
  // into place instead of copied. `error` gets the system's reason.
  SaveResult SaveAs(const std::string& path, std::string* error) const;

 private:
  friend class FormBuilder;
  std::string field_name_, filename_, content_type_;
  int64_t size_ = 0;
  std::string memory_;
  int fd_ = -1;
  bool linkable_ = false;  // an O_TMPFILE file, which can still be given a name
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

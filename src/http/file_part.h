// FilePart: one uploaded file of a multipart form, kept in memory or in an
// anonymous temporary file, and saved under its final name. Move-only.
#pragma once

#include <cstdint>
#include <string>

namespace kez::http {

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

}  // namespace kez::http

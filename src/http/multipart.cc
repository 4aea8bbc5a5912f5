/*
 * Reads a multipart/form-data body through a MultipartReader and collects it into a MultipartForm:
 * value parts become strings, and file parts become FileParts held in memory while a shared budget
 * lasts and moved to a temporary file past it. The Request entry point takes the boundary from
 * Content-Type and falls back to a StringBodyReader over the buffered body when no body reader is
 * set. The reader entry point checks the boundary and hands off to FormBuilder::Run, which loops
 * over parts. FormBuilder's two remaining budgets span all parts of one form and only go down.
 */
#include "http/multipart.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/text.h"
#include "http/file_io.h"

namespace kez::http {
namespace {

// File content up to this size grows its buffer step by step.
constexpr size_t kSmallPart = 1 << 20;

// A buffered body read as a stream.
class StringBodyReader : public BodyReader {
 public:
  explicit StringBodyReader(std::string_view body) : rest_(body) {}
  // Copies at most `len` bytes and advances; once the text is used up it returns 0, which the
  // reader takes as the end of the body.
  Result<size_t> Read(char* buf, size_t len) override {
    size_t n = std::min(len, rest_.size());
    std::memcpy(buf, rest_.data(), n);
    rest_.remove_prefix(n);
    return {n, {}};
  }

 private:
  std::string_view rest_;
};

// Accepts 1 to 70 printable ASCII characters that do not end in a space, so "" and "abc " are both
// refused.
bool ValidBoundary(std::string_view b) {
  if (b.empty() || b.size() > 70 || b.back() == ' ') return false;
  return std::all_of(b.begin(), b.end(), [](char c) { return c >= 32 && c < 127; });
}

struct Disposition {
  std::string name;
  std::string filename;
};

// The field name and file name of a part; an empty name when the part is
// not form data or its disposition cannot be read (such parts are skipped).
Disposition ReadDisposition(std::string_view value) {
  // With no ';', semi is npos and substr takes the whole value, so a bare "form-data" gives an
  // empty name and the part is skipped.
  size_t semi = value.find(';');
  if (!EqualsIgnoreCase(Trim(value.substr(0, semi)), "form-data")) return {};
  // The parameters have the syntax of a media type's, so its parser reads them.
  std::string as_media = "x/x";
  // For example "form-data; name=\"f\"" becomes "x/x; name=\"f\"", so the parameters parse exactly
  // like a Content-Type's.
  if (semi != std::string_view::npos) as_media += value.substr(semi);
  std::string ignored;
  auto parsed = ParseMediaType(as_media, &ignored);
  if (!parsed) return {};
  Disposition d;
  if (auto it = parsed->params.find("name"); it != parsed->params.end()) d.name = it->second;
  if (auto it = parsed->params.find("filename"); it != parsed->params.end()) d.filename = it->second;
  return d;
}

}  // namespace

// Linear search returning the first match; the pointer points into `files` and is valid only while
// that vector is unchanged.
const FilePart* MultipartForm::File(std::string_view field_name) const {
  for (const FilePart& f : files) {
    if (f.field_name() == field_name) return &f;
  }
  return nullptr;
}

// Keeps `limits` by reference, so the builder must not outlive the limits passed in.
class FormBuilder {
 public:
  FormBuilder(const MultipartLimits& limits, MultipartForm* form)
      : limits_(limits),
        form_(form),
        file_memory_left_(limits.max_file_memory),
        value_bytes_left_(limits.max_value_bytes) {}

  MultipartStatus Run(MultipartReader& reader, std::string* error) {
    Headers headers;
    size_t parts = 0;
    while (reader.NextPart(&headers)) {
      // Parts are counted before their disposition is read, so skipped parts count too: with
      // max_parts 1000, the 1001st part fails.
      if (++parts > limits_.max_parts) return Bad("multipart: too many parts", error);
      Disposition d = ReadDisposition(headers.Get("Content-Disposition"));
      if (d.name.empty()) continue;  // the next NextPart skips its content
      MultipartStatus status = d.filename.empty()
                                   ? AddValue(reader, d.name, error)
                                   : AddFile(reader, d, std::string(headers.Get("Content-Type")), error);
      if (status != MultipartStatus::kOk) return status;
    }
    // NextPart returns false both at the end and on a fault; only the reader's error tells them
    // apart.
    if (!reader.error().empty()) return Bad(reader.error(), error);
    return MultipartStatus::kOk;
  }

 private:
  static MultipartStatus Bad(std::string message, std::string* error) {
    *error = std::move(message);
    return MultipartStatus::kBadBody;
  }

  MultipartStatus AddValue(MultipartReader& reader, const std::string& name, std::string* error) {
    std::string value;
    for (std::string_view chunk; !(chunk = reader.ReadSome()).empty();) {
      // The check comes before the subtraction so the unsigned budget never wraps; the budget is
      // shared by all value parts.
      if (chunk.size() > value_bytes_left_) return Bad("multipart: form values too large", error);
      value_bytes_left_ -= chunk.size();
      value += chunk;
    }
    if (!reader.error().empty()) return Bad(reader.error(), error);
    // A value is stored only after its whole part was read, so a part that fails leaves no entry.
    form_->values.emplace_back(name, std::move(value));
    return MultipartStatus::kOk;
  }

  MultipartStatus AddFile(MultipartReader& reader, const Disposition& d, std::string content_type,
                          std::string* error) {
    FilePart part;
    part.field_name_ = d.name;
    size_t slash = d.filename.rfind('/');
    // Only the text after the last '/' is kept: "dir/a.txt" becomes "a.txt".
    part.filename_ = slash == std::string::npos ? d.filename : d.filename.substr(slash + 1);
    part.content_type_ = std::move(content_type);
    for (std::string_view chunk; !(chunk = reader.ReadSome()).empty();) {
      // size_ counts every byte, whether it stays in memory or goes to the file.
      part.size_ += static_cast<int64_t>(chunk.size());
      size_t needed = part.memory_.size() + chunk.size();
      // Once a file is open, every later chunk goes to it, even one that would fit in the budget.
      if (part.fd_ < 0 && needed <= file_memory_left_) {
        if (needed > part.memory_.capacity()) {
          // Small parts grow as usual; past kSmallPart the rest of the budget
          // is taken at once (address space only until written), so a large
          // part is never copied to a bigger buffer and never passes the budget.
          size_t want =
              needed <= kSmallPart ? std::max(needed, 2 * part.memory_.capacity()) : file_memory_left_;
          part.memory_.reserve(std::min(want, file_memory_left_));
        }
        part.memory_ += chunk;
        continue;
      }
      if (part.fd_ < 0) {
        // Past the memory budget: the part moves to a temporary file.
        part.fd_ = OpenTempFile(limits_.temp_dir, &part.linkable_, error);
        if (part.fd_ < 0) return MultipartStatus::kStorageFailed;
        // The bytes held so far go to the file first; swapping with an empty string then releases
        // the buffer, which clear() alone would keep.
        bool ok = WriteAll(part.fd_, part.memory_, error);
        std::string().swap(part.memory_);
        if (!ok) return Stored(error);
      }
      if (!WriteAll(part.fd_, chunk, error)) return Stored(error);
    }
    if (!reader.error().empty()) return Bad(reader.error(), error);
    // Only a part that stayed in memory charges the budget, by its size; a part moved to a file
    // charges nothing.
    if (part.fd_ < 0) file_memory_left_ -= part.memory_.size();
    form_->files.push_back(std::move(part));
    return MultipartStatus::kOk;
  }

  static MultipartStatus Stored(std::string* error) {
    *error = "multipart: cannot store upload: " + *error;
    return MultipartStatus::kStorageFailed;
  }

  const MultipartLimits& limits_;
  MultipartForm* form_;
  size_t file_memory_left_;
  size_t value_bytes_left_;
};

MultipartStatus ReadMultipartForm(BodyReader& body, std::string_view boundary, const MultipartLimits& limits,
                                  MultipartForm* form, std::string* error) {
  if (!ValidBoundary(boundary)) {
    *error = "multipart: invalid boundary";
    return MultipartStatus::kBadBody;
  }
  // The header limit bounds the preamble's lines and each part's header block.
  MultipartReader reader(body, boundary, limits.max_header_bytes);
  return FormBuilder(limits, form).Run(reader, error);
}

MultipartStatus ReadMultipartForm(Request& req, const MultipartLimits& limits, MultipartForm* form,
                                  std::string* error) {
  std::string_view content_type = req.headers.Get("Content-Type");
  std::string ignored;
  auto media = ParseMediaType(content_type, &ignored);
  // A missing Content-Type, one that does not parse, or any other type is the client's fault.
  if (!media || media->type != "multipart/form-data") {
    *error = "request Content-Type isn't multipart/form-data";
    return MultipartStatus::kBadBody;
  }
  auto boundary = media->params.find("boundary");
  if (boundary == media->params.end() || boundary->second.empty()) {
    *error = "no multipart boundary param in Content-Type";
    return MultipartStatus::kBadBody;
  }
  // A streaming body reader is preferred; the StringBodyReader is a local that lives only for this
  // call.
  if (req.body_reader) return ReadMultipartForm(*req.body_reader, boundary->second, limits, form, error);
  StringBodyReader buffered(req.body);
  return ReadMultipartForm(buffered, boundary->second, limits, form, error);
}

}  // namespace kez::http

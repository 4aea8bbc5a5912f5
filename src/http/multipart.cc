#include "http/multipart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kez::http {
namespace {

// One read from the body; the server hands out at most this much anyway.
constexpr size_t kReadChunk = 256 << 10;
// File content up to this size grows its buffer step by step.
constexpr size_t kSmallPart = 1 << 20;
// Blanks allowed between a boundary and its line ending.
constexpr size_t kMaxPadding = 256;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string SystemError() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view data, std::string* error) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = SystemError();
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Copies the first `size` bytes of `in` to `out`, in the kernel when it can.
bool CopyFile(int in, int out, int64_t size, std::string* error) {
  off_t offset = 0;
  while (offset < size) {
    ssize_t n = ::copy_file_range(in, &offset, out, nullptr, static_cast<size_t>(size - offset), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      *error = SystemError();
      return false;
    }
    break;  // not offered here: copy through user space
  }
  std::string buf(kReadChunk, '\0');
  while (offset < size) {
    ssize_t n = ::pread(in, buf.data(), std::min<int64_t>(buf.size(), size - offset), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? SystemError() : "temporary file ended early";
      return false;
    }
    if (!WriteAll(out, std::string_view(buf.data(), static_cast<size_t>(n)), error)) return false;
    offset += n;
  }
  return true;
}

// An anonymous file in `dir`: an O_TMPFILE one where the file system offers
// it (it can later be linked into place), else a named one removed at once.
int OpenTempFile(const std::string& dir_option, bool* linkable, std::string* error) {
  std::string dir = dir_option;
  if (dir.empty()) {
    const char* env = std::getenv("TMPDIR");
    dir = env && *env ? env : "/tmp";
  }
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) {
    *linkable = true;
    return fd;
  }
  std::string name = dir + "/.upload-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = "multipart: cannot store upload: " + SystemError();
    return -1;
  }
  ::unlink(name.c_str());
  *linkable = false;
  return fd;
}

// A buffered body read as a stream.
class StringBodyReader : public BodyReader {
 public:
  explicit StringBodyReader(std::string_view body) : rest_(body) {}
  long Read(char* buf, size_t len, std::string*) override {
    size_t n = std::min(len, rest_.size());
    std::memcpy(buf, rest_.data(), n);
    rest_.remove_prefix(n);
    return static_cast<long>(n);
  }

 private:
  std::string_view rest_;
};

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
  size_t semi = value.find(';');
  if (!EqualsIgnoreCase(TrimBlanks(value.substr(0, semi)), "form-data")) return {};
  // The parameters have the syntax of a media type's, so its parser reads them.
  std::string as_media = "x/x";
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

// ---------------------------------------------------------------------------
// MultipartReader

MultipartReader::MultipartReader(BodyReader& body, std::string_view boundary, size_t max_header_bytes)
    : body_(body), boundary_("--" + std::string(boundary)), max_header_bytes_(max_header_bytes) {
  cap_ = kReadChunk + max_header_bytes + boundary_.size() + kMaxPadding + 8;
  buf_ = std::make_unique<char[]>(cap_);
}

MultipartReader::~MultipartReader() = default;

bool MultipartReader::Fail(std::string message) {
  if (state_ != State::kFailed) error_ = std::move(message);
  state_ = State::kFailed;
  return false;
}

bool MultipartReader::Fill() {
  if (body_ended_ || state_ == State::kFailed) return false;
  if (begin_ > 0) {
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == cap_) return Fail("multipart: line too long");
  std::string err;
  long n = body_.Read(buf_.get() + end_, cap_ - end_, &err);
  if (n < 0) return Fail("multipart: reading body: " + err);
  if (n == 0) {
    body_ended_ = true;
    return false;
  }
  end_ += static_cast<size_t>(n);
  return true;
}

bool MultipartReader::ReadLine(std::string_view* line, size_t max_len, const char* too_long) {
  size_t scanned = begin_;
  for (;;) {
    const char* start = buf_.get() + scanned;
    const void* nl = std::memchr(start, '\n', end_ - scanned);
    if (nl) {
      size_t at = static_cast<size_t>(static_cast<const char*>(nl) - buf_.get());
      *line = std::string_view(buf_.get() + begin_, at - begin_);
      begin_ = at + 1;
      return true;
    }
    if (end_ - begin_ > max_len) return Fail(too_long);
    size_t pending = end_ - begin_;
    if (!Fill()) return false;
    scanned = begin_ + pending;
  }
}

int MultipartReader::DelimiterEnds(size_t at) {
  size_t q = at + delimiter_.size();
  if (end_ - q < 2) return -1;
  const char* b = buf_.get();
  if (b[q] == '-' && b[q + 1] == '-') return 1;
  size_t r = q;
  while (r < end_ && IsBlank(b[r])) ++r;
  if (r - q > kMaxPadding) return -2;
  if (r == end_) return -1;
  if (b[r] == '\n') return 1;
  if (b[r] != '\r') return 0;
  if (r + 1 == end_) return -1;
  return b[r + 1] == '\n' ? 1 : 0;
}

bool MultipartReader::SkipBoundaryLine(size_t at) {
  size_t q = at + delimiter_.size();
  const char* b = buf_.get();
  if (b[q] == '-' && b[q + 1] == '-') {
    state_ = State::kDone;
    // The epilogue means nothing; read it off so the connection stays usable.
    begin_ = end_;
    while (Fill()) begin_ = end_;
    return state_ != State::kFailed;
  }
  while (IsBlank(b[q])) ++q;
  begin_ = q + (b[q] == '\r' ? 2 : 1);
  state_ = State::kHeaders;
  return true;
}

std::string_view MultipartReader::ReadSome() {
  if (state_ != State::kContent) return {};
  const size_t keep = delimiter_.size() - 1;
  size_t from = 0;  // bytes before this are known to be content
  for (;;) {
    std::string_view avail(buf_.get() + begin_, end_ - begin_);
    size_t p = avail.find(delimiter_, from);
    size_t content = 0;
    if (p == std::string_view::npos) {
      content = std::max(from, avail.size() > keep ? avail.size() - keep : 0);
    } else {
      int ends = DelimiterEnds(begin_ + p);
      if (ends == 0) {
        from = p + 1;
        continue;
      }
      if (ends == -2) {
        Fail("multipart: malformed boundary line");
        return {};
      }
      if (p == 0 && ends == 1) {
        SkipBoundaryLine(begin_);
        return {};
      }
      content = p;
    }
    if (content > 0) {
      begin_ += content;
      return avail.substr(0, content);
    }
    if (!Fill()) {
      Fail("multipart: unexpected end of body");
      return {};
    }
  }
}

bool MultipartReader::NextPart(Headers* headers) {
  *headers = Headers();
  if (state_ == State::kContent) {
    while (!ReadSome().empty()) {
    }
  }
  if (state_ == State::kPreamble) {
    // Skip lines up to the first boundary line; its ending sets the line
    // ending of every delimiter that follows.
    for (;;) {
      std::string_view line;
      if (!ReadLine(&line, max_header_bytes_, "multipart: line too long")) {
        return Fail("multipart: no boundary in body");
      }
      bool crlf = !line.empty() && line.back() == '\r';
      if (crlf) line.remove_suffix(1);
      if (!line.starts_with(boundary_)) continue;
      std::string_view rest = line.substr(boundary_.size());
      if (rest.starts_with("--") && TrimBlanks(rest.substr(2)).empty()) {
        state_ = State::kDone;
        begin_ = end_;
        while (Fill()) begin_ = end_;
        return false;
      }
      if (!TrimBlanks(rest).empty()) continue;
      delimiter_ = (crlf ? "\r\n" : "\n") + boundary_;
      state_ = State::kHeaders;
      break;
    }
  }
  if (state_ != State::kHeaders) return false;

  std::vector<std::pair<std::string, std::string>> fields;
  size_t total = 0;
  for (;;) {
    std::string_view line;
    if (!ReadLine(&line, max_header_bytes_, "multipart: part header too large")) {
      return Fail("multipart: unexpected end of body");
    }
    total += line.size() + 1;
    if (total > max_header_bytes_) return Fail("multipart: part header too large");
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (IsBlank(line.front())) {
      // A folded line continues the previous field.
      if (fields.empty()) return Fail("multipart: malformed part header line");
      fields.back().second += ' ';
      fields.back().second += TrimBlanks(line);
      continue;
    }
    size_t colon = line.find(':');
    std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
    if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return c <= ' ' || c >= 127; })) {
      return Fail("multipart: malformed part header line");
    }
    fields.emplace_back(std::string(name), std::string(TrimBlanks(line.substr(colon + 1))));
  }
  for (const auto& [name, value] : fields) headers->Add(name, value);
  state_ = State::kContent;
  return true;
}

// ---------------------------------------------------------------------------
// FilePart

FilePart::~FilePart() {
  if (fd_ >= 0) ::close(fd_);
}

FilePart::FilePart(FilePart&& other) noexcept { *this = std::move(other); }

FilePart& FilePart::operator=(FilePart&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    field_name_ = std::move(other.field_name_);
    filename_ = std::move(other.filename_);
    content_type_ = std::move(other.content_type_);
    size_ = other.size_;
    memory_ = std::move(other.memory_);
    fd_ = std::exchange(other.fd_, -1);
    linkable_ = other.linkable_;
  }
  return *this;
}

FilePart::SaveResult FilePart::SaveAs(const std::string& path, std::string* error) const {
  if (fd_ >= 0 && linkable_) {
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return SaveResult::kSaved;
    if (errno == EEXIST) return SaveResult::kExists;
    // Another file system, or no /proc: copy below.
  }
  int out = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    if (errno == EEXIST) return SaveResult::kExists;
    *error = SystemError();
    return SaveResult::kCreateFailed;
  }
  bool ok = fd_ < 0 ? WriteAll(out, memory_, error) : CopyFile(fd_, out, size_, error);
  if (::close(out) != 0 && ok) {
    *error = SystemError();
    ok = false;
  }
  return ok ? SaveResult::kSaved : SaveResult::kWriteFailed;
}

const FilePart* MultipartForm::File(std::string_view field_name) const {
  for (const FilePart& f : files) {
    if (f.field_name() == field_name) return &f;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Reading a whole form

class FormBuilder {
 public:
  FormBuilder(const MultipartLimits& limits, MultipartForm* form)
      : limits_(limits), form_(form), file_memory_left_(limits.max_file_memory),
        value_bytes_left_(limits.max_value_bytes) {}

  MultipartStatus Run(MultipartReader& reader, std::string* error) {
    Headers headers;
    size_t parts = 0;
    while (reader.NextPart(&headers)) {
      if (++parts > limits_.max_parts) return Bad("multipart: too many parts", error);
      Disposition d = ReadDisposition(headers.Get("Content-Disposition"));
      if (d.name.empty()) continue;  // the next NextPart skips its content
      MultipartStatus status = d.filename.empty() ? AddValue(reader, d.name, error)
                                                  : AddFile(reader, d, std::string(headers.Get("Content-Type")), error);
      if (status != MultipartStatus::kOk) return status;
    }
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
      if (chunk.size() > value_bytes_left_) return Bad("multipart: form values too large", error);
      value_bytes_left_ -= chunk.size();
      value += chunk;
    }
    if (!reader.error().empty()) return Bad(reader.error(), error);
    form_->values.emplace_back(name, std::move(value));
    return MultipartStatus::kOk;
  }

  MultipartStatus AddFile(MultipartReader& reader, const Disposition& d, std::string content_type,
                          std::string* error) {
    FilePart part;
    part.field_name_ = d.name;
    size_t slash = d.filename.rfind('/');
    part.filename_ = slash == std::string::npos ? d.filename : d.filename.substr(slash + 1);
    part.content_type_ = std::move(content_type);
    for (std::string_view chunk; !(chunk = reader.ReadSome()).empty();) {
      part.size_ += static_cast<int64_t>(chunk.size());
      size_t needed = part.memory_.size() + chunk.size();
      if (part.fd_ < 0 && needed <= file_memory_left_) {
        if (needed > part.memory_.capacity()) {
          // Small parts grow as usual; past kSmallPart the rest of the budget
          // is taken at once (address space only until written), so a large
          // part is never copied to a bigger buffer and never passes the budget.
          size_t want = needed <= kSmallPart ? std::max(needed, 2 * part.memory_.capacity()) : file_memory_left_;
          part.memory_.reserve(std::min(want, file_memory_left_));
        }
        part.memory_ += chunk;
        continue;
      }
      if (part.fd_ < 0) {
        // Past the memory budget: the part moves to a temporary file.
        part.fd_ = OpenTempFile(limits_.temp_dir, &part.linkable_, error);
        if (part.fd_ < 0) return MultipartStatus::kStorageFailed;
        bool ok = WriteAll(part.fd_, part.memory_, error);
        std::string().swap(part.memory_);
        if (!ok) return Stored(error);
      }
      if (!WriteAll(part.fd_, chunk, error)) return Stored(error);
    }
    if (!reader.error().empty()) return Bad(reader.error(), error);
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
  MultipartReader reader(body, boundary, limits.max_header_bytes);
  return FormBuilder(limits, form).Run(reader, error);
}

MultipartStatus ReadMultipartForm(Request& req, const MultipartLimits& limits, MultipartForm* form,
                                  std::string* error) {
  std::string_view content_type = req.headers.Get("Content-Type");
  std::string ignored;
  auto media = ParseMediaType(content_type, &ignored);
  if (!media || media->type != "multipart/form-data") {
    *error = "request Content-Type isn't multipart/form-data";
    return MultipartStatus::kBadBody;
  }
  auto boundary = media->params.find("boundary");
  if (boundary == media->params.end() || boundary->second.empty()) {
    *error = "no multipart boundary param in Content-Type";
    return MultipartStatus::kBadBody;
  }
  if (req.body_reader) return ReadMultipartForm(*req.body_reader, boundary->second, limits, form, error);
  StringBodyReader buffered(req.body);
  return ReadMultipartForm(buffered, boundary->second, limits, form, error);
}

}  // namespace kez::http

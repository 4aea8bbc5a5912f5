// The multipart/form-data reader over any body, arriving in reads of varying
// sizes as from a slow client. The input is a mode byte, the boundary line,
// then the body. A form read without error, written out again with the same
// boundary, reads back the same values and the same files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "http/multipart.h"

namespace {

using kez::http::MultipartForm;
using kez::http::MultipartLimits;
using kez::http::MultipartStatus;

// Hands out the body in reads of 1, step, 2*step, ... bytes, then again from 1.
class SteppedReader : public kez::http::BodyReader {
 public:
  SteppedReader(std::string_view body, size_t step) : rest_(body), step_(step) {}
  kez::Result<size_t> Read(char* buf, size_t len) override {
    size_t n = std::min({len, rest_.size(), next_});
    next_ = next_ >= 4096 ? 1 : next_ * 2 + step_;
    std::memcpy(buf, rest_.data(), n);
    rest_.remove_prefix(n);
    return {n, {}};
  }

 private:
  std::string_view rest_;
  size_t step_;
  size_t next_ = 1;
};

// A quoted parameter value; names holding a quote or backslash are left out
// of the round trip (browsers percent-encode those).
bool Quotable(std::string_view s) { return s.find_first_of("\"\\") == std::string_view::npos; }

std::string WriteForm(const MultipartForm& form, std::string_view boundary, bool* complete) {
  std::string out;
  for (const auto& [name, value] : form.values) {
    *complete = *complete && Quotable(name);
    out += "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    out += value + "\r\n";
  }
  for (const auto& f : form.files) {
    // A file name that was all directory reads back as a value part.
    *complete = *complete && Quotable(f.field_name()) && Quotable(f.filename()) && !f.filename().empty();
    out += "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"" + f.field_name() +
           "\"; filename=\"" + f.filename() + "\"\r\n";
    if (!f.content_type().empty()) out += "Content-Type: " + f.content_type() + "\r\n";
    out += "\r\n" + std::string(static_cast<size_t>(f.size()), 'x') + "\r\n";
  }
  out += "--" + std::string(boundary) + "--\r\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t nl = rest.find('\n');
  if (nl == std::string_view::npos) return 0;
  std::string_view boundary = rest.substr(0, nl);
  std::string_view body = rest.substr(nl + 1);

  MultipartLimits limits;
  // Small budgets reach the temporary files and the caps with short inputs.
  if (mode & 0x80) {
    limits.max_file_memory = mode & 0x3F;
    limits.max_value_bytes = 256;
    limits.max_parts = 8;
    limits.max_header_bytes = 128;
  }
  MultipartForm form;
  std::string error;
  SteppedReader reader(body, mode & 0x0F);
  MultipartStatus status = kez::http::ReadMultipartForm(reader, boundary, limits, &form, &error);
  FUZZ_CHECK((status == MultipartStatus::kOk) == error.empty(), "an error comes with a message");
  if (status != MultipartStatus::kOk) return 0;

  size_t bytes = 0;
  for (const auto& [name, value] : form.values) bytes += value.size();
  for (const auto& f : form.files) {
    FUZZ_CHECK(f.filename().find('/') == std::string::npos, "file names lose their directories");
    bytes += static_cast<size_t>(f.size());
  }
  FUZZ_CHECK(bytes <= body.size(), "parts hold no more than the body");

  bool complete = true;
  std::string again = WriteForm(form, boundary, &complete);
  if (!complete) return 0;
  MultipartLimits roomy;
  MultipartForm reread;
  SteppedReader reader2(again, 3);
  status = kez::http::ReadMultipartForm(reader2, boundary, roomy, &reread, &error);
  FUZZ_CHECK(status == MultipartStatus::kOk, "a form written again reads");
  FUZZ_CHECK(reread.values == form.values, "values read back the same");
  FUZZ_CHECK(reread.files.size() == form.files.size(), "files read back");
  for (size_t i = 0; i < form.files.size(); ++i) {
    FUZZ_CHECK(reread.files[i].field_name() == form.files[i].field_name() &&
                   reread.files[i].filename() == form.files[i].filename() &&
                   reread.files[i].content_type() == form.files[i].content_type() &&
                   reread.files[i].size() == form.files[i].size(),
               "file parts read back the same");
  }
  return 0;
}

// The streaming multipart reader: bodies cut into reads at every possible
// place, line endings, near-miss boundaries, faults, and file content that
// outgrows its memory budget.
#include "http/multipart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kez::http {
namespace {

namespace fs = std::filesystem;

// Hands out a body in reads of a fixed size (the last may be shorter), and
// fails with "connection reset" after `fail_after` bytes when that is set.
class ChunkedReader : public BodyReader {
 public:
  // fail_after defaults to npos, so the reader never fails unless a byte count is given.
  ChunkedReader(std::string body, size_t chunk, size_t fail_after = std::string::npos)
      : body_(std::move(body)), chunk_(chunk), fail_after_(fail_after) {}
  Result<size_t> Read(char* buf, size_t len) override {
    // Once pos_ reaches fail_after_, every later call returns no bytes and an error. The consumer
    // therefore sees a failed read rather than a clean end of body.
    if (pos_ >= fail_after_) return {0, Error("connection reset")};
    // Each read returns the smallest of the buffer size, the chunk size, the bytes left and the
    // bytes before the failure point. A 13-byte body read in chunks of 5 comes back as 5, 5, 3 and
    // then 0. When fail_after_ is npos, its term is huge and never the minimum.
    size_t n = std::min({len, chunk_, body_.size() - pos_, fail_after_ - pos_});
    std::memcpy(buf, body_.data() + pos_, n);
    pos_ += n;
    return {n, {}};
  }
  // Bytes handed out so far. A test uses it to check that the whole body, epilogue included, was
  // read.
  size_t consumed() const { return pos_; }

 private:
  std::string body_;
  size_t chunk_;
  size_t fail_after_;
  size_t pos_ = 0;
};

// Every Part and End delimiter uses this boundary. It contains "--" itself, so content lines such
// as "--XyZ--b0un" are near misses that must not end a part.
constexpr std::string_view kBoundary = "XyZ--b0und";

// Builds one part in order: the delimiter line, the Content-Disposition header, any extra header
// lines (which must bring their own line ending), a blank line, the content, and the line ending
// that belongs to the next delimiter. Passing "\n" as nl gives bare-LF bodies.
std::string Part(std::string_view disposition, std::string_view content, std::string_view extra_headers = "",
                 std::string_view nl = "\r\n") {
  std::string s = "--" + std::string(kBoundary) + std::string(nl);
  s += "Content-Disposition: " + std::string(disposition) + std::string(nl);
  s += extra_headers;
  s += nl;
  s += content;
  s += nl;
  return s;
}

// The closing delimiter is the boundary followed by "--" and a line ending.
std::string End(std::string_view nl = "\r\n") {
  return "--" + std::string(kBoundary) + "--" + std::string(nl);
}

// Saves the part under a fresh name in `dir` and reads the file back.
std::string FileContent(const FilePart& f, const std::string& dir = "/tmp") {
  // mkstemp only reserves a unique name. The file is then closed and removed, so SaveAs gets a
  // path that does not exist; a taken name makes SaveAs return kExists, as the file tests show.
  std::string path = dir + "/kez-multipart-test-XXXXXX";
  int fd = mkstemp(path.data());
  close(fd);
  unlink(path.c_str());
  std::string err;
  EXPECT_EQ(f.SaveAs(path, &err), FilePart::SaveResult::kSaved) << err;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  unlink(path.c_str());
  return ss.str();
}

struct Outcome {
  MultipartStatus status;
  std::string error;
  MultipartForm form;
};

// The default chunk of 1 << 20 bytes reads most test bodies in one call. Default limits come from
// MultipartLimits' own initialisers.
Outcome Read(const std::string& body, size_t chunk = 1 << 20, MultipartLimits limits = {}) {
  ChunkedReader reader(body, chunk);
  Outcome o;
  o.status = ReadMultipartForm(reader, kBoundary, limits, &o.form, &o.error);
  return o;
}

TEST(MultipartTest, SameFormWhereverTheReadsSplitTheBody) {
  // Content that holds near misses of the delimiter: a CR, "--", the
  // boundary without its line ending, and the delimiter followed by more text.
  const std::string tricky = "a\r\nb\r\r\n-\r\n--XyZ--b0un\r\n--" + std::string(kBoundary) + "x\rend\r";
  // A preamble line before the first delimiter and an epilogue after the final one must both be
  // skipped. The file part's content is the tricky string, and the last part's value is empty.
  const std::string body = "preamble line\r\n" + Part(R"(form-data; name="title")", "Hello") +
                           Part(R"(form-data; name="file"; filename="C:/docs/list.xlsx")", tricky,
                                "Content-Type: application/vnd.ms-excel\r\n") +
                           Part(R"(form-data; name="empty")", "") + End() + "epilogue\r\n";
  // Chunks of 1 and 2 bytes split every delimiter and CRLF across reads, while body.size() hands
  // over the whole body in one read. Every chunk size must produce the same form.
  for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{13}, size_t{64}, body.size()}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    ChunkedReader reader(body, chunk);
    MultipartForm form;
    std::string error;
    ASSERT_EQ(ReadMultipartForm(reader, kBoundary, {}, &form, &error), MultipartStatus::kOk) << error;
    EXPECT_EQ(reader.consumed(), body.size()) << "the epilogue is read off";
    // Values keep their order, an empty value is still recorded, and the file part appears only in
    // files.
    EXPECT_EQ(form.values, (Values{{"title", "Hello"}, {"empty", ""}}));
    ASSERT_EQ(form.files.size(), 1u);
    const FilePart& f = form.files[0];
    EXPECT_EQ(f.field_name(), "file");
    // The directory part of the filename is dropped: "C:/docs/list.xlsx" gives "list.xlsx".
    EXPECT_EQ(f.filename(), "list.xlsx");
    EXPECT_EQ(f.content_type(), "application/vnd.ms-excel");
    EXPECT_EQ(f.size(), static_cast<int64_t>(tricky.size()));
    // Under the default limits a file this small stays in memory.
    EXPECT_TRUE(f.in_memory());
    EXPECT_EQ(FileContent(f), tricky);
  }
}

TEST(MultipartTest, LineEndingsAndBoundaryLines) {
  struct Case {
    std::string name, body;
    Values values;
  } cases[] = {
      {"LF only",
       Part(R"(form-data; name="a")", "1\r", "", "\n") + Part(R"(form-data; name="b")", "2", "", "\n") +
           End("\n"),
       {{"a", "1\r"}, {"b", "2"}}},
      {"blanks after boundaries",
       "--" + std::string(kBoundary) + " \t\r\nContent-Disposition: form-data; name=a\r\n\r\nx\r\n--" +
           std::string(kBoundary) + "--  \r\n",
       {{"a", "x"}}},
      {"no line ending after the final boundary",
       Part("form-data; name=a", "x") + "--" + std::string(kBoundary) + "--",
       {{"a", "x"}}},
      {"only a final boundary", End(), {}},
      {"folded header and odd case",
       "--" + std::string(kBoundary) + "\r\ncontent-disposition: FORM-DATA;\r\n name=\"a\"\r\n\r\nv\r\n" +
           End(),
       {{"a", "v"}}},
      {"parts without a form-data name are skipped",
       Part("attachment; name=x", "1") + Part("form-data", "2") + Part("form-data; name=\"unclosed", "3") +
           Part("form-data; name=ok", "4"),
       {{"ok", "4"}}},
      {"an empty filename makes a value", Part(R"(form-data; name="file"; filename="")", ""), {{"file", ""}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases without a final boundary get one, except the one that tests its ending.
    std::string body = c.body;
    // Only the "no line ending after the final boundary" case already contains the final
    // delimiter, so it is not doubled.
    if (body.find("--" + std::string(kBoundary) + "--") == std::string::npos) body += End();
    // Chunk 1 exercises a split at every byte; 4096 reads each of these bodies whole.
    for (size_t chunk : {size_t{1}, size_t{4096}}) {
      Outcome o = Read(body, chunk);
      ASSERT_EQ(o.status, MultipartStatus::kOk) << o.error;
      EXPECT_EQ(o.form.values, c.values);
      // No case has a part with a non-empty filename, so no files are expected. A part with
      // filename="" is recorded as a plain value.
      EXPECT_TRUE(o.form.files.empty());
    }
  }
}

TEST(MultipartTest, MalformedBodiesAreRefused) {
  // These small limits make each refusal easy to reach. Three parts pass max_parts of 2. The
  // values "12345" and "6789" total 9 bytes, one over max_value_bytes. An 80-byte header value
  // passes max_header_bytes of 64.
  MultipartLimits small;
  small.max_parts = 2;
  small.max_value_bytes = 8;
  small.max_header_bytes = 64;
  const std::string b = std::string(kBoundary);
  struct Case {
    std::string name, body, error;
    // Cases that leave out limits get the defaults.
    MultipartLimits limits = {};
  } cases[] = {
      {"empty body", "", "multipart: no boundary in body"},
      {"no boundary line", "just text\r\nand more", "multipart: no boundary in body"},
      {"missing final boundary", Part("form-data; name=a", "x"), "multipart: unexpected end of body"},
      {"truncated content", "--" + b + "\r\nContent-Disposition: form-data; name=a\r\n\r\nabc",
       "multipart: unexpected end of body"},
      {"truncated headers", "--" + b + "\r\nContent-Disposition: form-data; name=a\r\n",
       "multipart: unexpected end of body"},
      {"header line without a colon", "--" + b + "\r\nnonsense\r\n\r\nx\r\n" + End(),
       "multipart: malformed part header line"},
      {"fold without a field", "--" + b + "\r\n folded\r\n\r\nx\r\n" + End(),
       "multipart: malformed part header line"},
      {"too many parts",
       Part("form-data; name=a", "") + Part("form-data; name=b", "") + Part("form-data; name=c", "") + End(),
       "multipart: too many parts", small},
      {"values too large", Part("form-data; name=a", "12345") + Part("form-data; name=b", "6789") + End(),
       "multipart: form values too large", small},
      {"header too large", Part("form-data; name=a", "x", "X-Long: " + std::string(80, 'x') + "\r\n") + End(),
       "multipart: part header too large", small},
      {"endless padding after a delimiter",
       Part("form-data; name=a", "x") + "--" + b + std::string(1000, ' ') + "\r\n",
       "multipart: malformed boundary line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t chunk : {size_t{1}, size_t{4096}}) {
      Outcome o = Read(c.body, chunk, c.limits);
      // Whatever the chunk size, each case must give kBadBody, the status for a malformed body,
      // with this exact message.
      EXPECT_EQ(o.status, MultipartStatus::kBadBody);
      EXPECT_EQ(o.error, c.error);
    }
  }
}

TEST(MultipartTest, AFailingBodyReaderIsABadBody) {
  std::string body = Part(R"(form-data; name="file"; filename="a")", std::string(1000, 'x')) + End();
  // Reads of 100 bytes fail once 500 bytes are out, in the middle of the 1000-byte file content.
  // The reader's own message comes back behind the "multipart: reading body: " prefix.
  ChunkedReader reader(body, 100, 500);
  MultipartForm form;
  std::string error;
  EXPECT_EQ(ReadMultipartForm(reader, kBoundary, {}, &form, &error), MultipartStatus::kBadBody);
  EXPECT_EQ(error, "multipart: reading body: connection reset");
}

TEST(MultipartTest, RequestsMustBeMultipartWithABoundary) {
  struct Case {
    std::string content_type, error;
  } cases[] = {
      {"", "request Content-Type isn't multipart/form-data"},
      {"application/x-www-form-urlencoded", "request Content-Type isn't multipart/form-data"},
      {"multipart/mixed; boundary=x", "request Content-Type isn't multipart/form-data"},
      {"multipart/form-data; boundary=\"unclosed", "request Content-Type isn't multipart/form-data"},
      {"multipart/form-data", "no multipart boundary param in Content-Type"},
      {"multipart/form-data; boundary=\"\"", "no multipart boundary param in Content-Type"},
      {"multipart/form-data; boundary=" + std::string(71, 'b'), "multipart: invalid boundary"},
  };
  for (const auto& c : cases) {
    Request req;
    req.method = "POST";
    // The first case leaves the header unset rather than set to an empty value.
    if (!c.content_type.empty()) req.headers.Set("Content-Type", c.content_type);
    // Every request carries a valid lone final delimiter as its body, so each failure comes from
    // the Content-Type check. Among the cases: an unclosed quote is "isn't multipart", an empty
    // quoted boundary counts as no boundary, and 71 characters is an invalid boundary.
    req.body = End();
    MultipartForm form;
    std::string error;
    EXPECT_EQ(ReadMultipartForm(req, {}, &form, &error), MultipartStatus::kBadBody) << c.content_type;
    EXPECT_EQ(error, c.error) << c.content_type;
  }
  // A buffered body is read as well as a streamed one; the media type is not case-sensitive.
  Request req;
  // A mixed-case media type is accepted, and the quoted boundary is unquoted to give kBoundary.
  req.headers.Set("Content-Type", "Multipart/Form-Data; boundary=\"" + std::string(kBoundary) + "\"");
  req.body = Part("form-data; name=a", "1") + End();
  MultipartForm form;
  std::string error;
  ASSERT_EQ(ReadMultipartForm(req, {}, &form, &error), MultipartStatus::kOk) << error;
  EXPECT_EQ(form.values, (Values{{"a", "1"}}));
}

// Each test gets its own temporary directory, removed with all its contents on tear-down. Entries
// counts directory entries, and Inode tells a hard link from a copy.
class MultipartFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kez-multipart-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { fs::remove_all(dir_); }
  static size_t Entries(const std::string& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  size_t Entries() const { return Entries(dir_); }
  // If stat fails, st stays zeroed, so a missing file reports inode 0.
  ino_t Inode(const std::string& name) const {
    struct stat st {};
    stat((dir_ + "/" + name).c_str(), &st);
    return st.st_ino;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

TEST_F(MultipartFileTest, ContentBeyondTheMemoryBudgetGoesToAnAnonymousFile) {
  MultipartLimits limits;
  // The 10-byte memory budget is shared by the upload's files. a takes 7 bytes, b's 37 bytes do
  // not fit in the 3 left, and c's 3 bytes bring the in-memory total to exactly 10.
  limits.max_file_memory = 10;
  limits.temp_dir = dir_;
  std::string small = "0123456", big = "this one does not fit in what is left";
  std::string body = Part(R"(form-data; name="a"; filename="a.txt")", small) +
                     Part(R"(form-data; name="b"; filename="b.txt")", big) +
                     Part(R"(form-data; name="c"; filename="c.txt")", "789") + End();
  // Seven-byte reads split each part's content across several reads.
  Outcome o = Read(body, 7, limits);
  ASSERT_EQ(o.status, MultipartStatus::kOk) << o.error;
  ASSERT_EQ(o.form.files.size(), 3u);
  // The budget is shared: a and c fit together, b does not.
  EXPECT_TRUE(o.form.File("a")->in_memory());
  EXPECT_FALSE(o.form.File("b")->in_memory());
  EXPECT_TRUE(o.form.File("c")->in_memory());
  EXPECT_EQ(o.form.File("b")->size(), static_cast<int64_t>(big.size()));
  EXPECT_EQ(Entries(), 0u) << "temporary files have no name";

  // Saved in the temporary files' own directory: linked, not copied (two
  // names of one file).
  std::string err;
  for (const char* name : {"b", "b2"}) {
    EXPECT_EQ(o.form.File("b")->SaveAs(dir_ + "/" + name, &err), FilePart::SaveResult::kSaved) << err;
    EXPECT_EQ(ReadFile(name), big);
  }
  EXPECT_EQ(Inode("b"), Inode("b2"));
  // An in-memory part is written out to a new file in the same directory.
  EXPECT_EQ(o.form.File("a")->SaveAs(dir_ + "/a", &err), FilePart::SaveResult::kSaved) << err;
  EXPECT_EQ(ReadFile("a"), small);
  // On another file system the content is copied.
  if (fs::is_directory("/dev/shm")) {
    // /dev/shm, when present, is used as the other file system, reached through FileContent's
    // fresh-name path.
    EXPECT_EQ(FileContent(*o.form.File("b"), "/dev/shm"), big);
  }

  // A taken name is never replaced, whichever way the content would go.
  for (const char* part : {"a", "b"}) {
    EXPECT_EQ(o.form.File(part)->SaveAs(dir_ + "/a", &err), FilePart::SaveResult::kExists) << part;
  }
  EXPECT_EQ(ReadFile("a"), small);
  // A path whose parent directory does not exist gives kCreateFailed and fills err.
  EXPECT_EQ(o.form.File("a")->SaveAs(dir_ + "/missing/a", &err), FilePart::SaveResult::kCreateFailed);
  EXPECT_FALSE(err.empty());
  // File returns null for a field name that has no file part.
  EXPECT_EQ(o.form.File("zzz"), nullptr);
}

TEST_F(MultipartFileTest, TemporaryFilesCloseWithTheForm) {
  MultipartLimits limits;
  // With a zero memory budget, every file byte goes to a temporary file.
  limits.max_file_memory = 0;
  limits.temp_dir = dir_;
  std::string body = Part(R"(form-data; name="f"; filename="f")", std::string(5000, 'z')) + End();
  // The entries of /proc/self/fd are this process's open descriptors. The count shows the
  // temporary file held open while the form lives and closed afterwards.
  const size_t open_files = Entries("/proc/self/fd");
  {
    Outcome o = Read(body, 512, limits);
    ASSERT_EQ(o.status, MultipartStatus::kOk) << o.error;
    ASSERT_FALSE(o.form.files[0].in_memory());
    EXPECT_EQ(Entries("/proc/self/fd"), open_files + 1);
    // Moving the part out still leaves one descriptor open. When the block ends, both the moved
    // part and the outcome are destroyed, and the count must return to the baseline.
    FilePart moved = std::move(o.form.files[0]);
    EXPECT_EQ(FileContent(moved).size(), 5000u);
  }
  EXPECT_EQ(Entries("/proc/self/fd"), open_files);
  // No name was ever left behind in the directory.
  EXPECT_EQ(Entries(), 0u);
  // A directory that cannot hold files is a storage failure, not the client's.
  limits.temp_dir = dir_ + "/missing";
  Outcome o = Read(body, 512, limits);
  EXPECT_EQ(o.status, MultipartStatus::kStorageFailed);
  // Only this prefix is fixed; the rest of the message is the underlying storage error.
  EXPECT_TRUE(o.error.starts_with("multipart: cannot store upload: ")) << o.error;
}

}  // namespace
}  // namespace kez::http

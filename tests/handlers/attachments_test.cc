// Attachment uploads and records through the running server, which works in
// a directory of the test's own so that the stored files can be inspected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/live_server.h"

namespace kez {
namespace {

namespace fs = std::filesystem;
using testing::ExpectTextError;
using testing::Fields;
using testing::HttpReply;

// Joins the parts MultipartBody builds; no part content in these tests contains it, so the server
// never sees an early boundary.
constexpr char kBoundary[] = "kezTestBoundary7MA4YWxk";

// One part of a multipart body; a non-empty type adds a Content-Type line to the part.
struct FormPart {
  std::string name, content;
  std::string filename;  // a file part when not empty
  std::string type;
};
// A plain form field with no file name.
FormPart Value(std::string name, std::string content) {
  return {std::move(name), std::move(content), "", ""};
}
FormPart File(std::string name, std::string content, std::string filename) {
  return {std::move(name), std::move(content), std::move(filename), ""};
}

// Each part is written as the boundary line, the disposition, an optional filename and type, a
// blank line, the content and CRLF. The closing "--boundary--" ends the body, and cutting it off
// is what the "no final boundary" case relies on.
std::string MultipartBody(const std::vector<FormPart>& parts) {
  std::string body;
  for (const FormPart& p : parts) {
    body += "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" + p.name + "\"";
    if (!p.filename.empty()) body += "; filename=\"" + p.filename + "\"";
    body += "\r\n";
    if (!p.type.empty()) body += "Content-Type: " + p.type + "\r\n";
    body += "\r\n" + p.content + "\r\n";
  }
  return body + "--" + kBoundary + "--\r\n";
}

// Runs the server in a fresh temporary directory, so uploads land in a known
// webroot/attachments_files that the test can list and read.
class AttachmentsTest : public testing::LiveServerTest {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the X's in place, so the buffer must be a writable array rather than a
    // literal.
    char dir[] = "/tmp/kez-attachments-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    server_workdir_ = dir;
    // The server finds its templates and static files relative to its working directory.
    for (const char* shared : {"templates", "static"}) {
      fs::path source = fs::path(KEZ_SOURCE_DIR) / shared;
      // Only directories present in the source tree are linked. The links are in place before the
      // base SetUp, as the server looks them up relative to its working directory.
      if (fs::exists(source)) fs::create_directory_symlink(source, fs::path(dir) / shared);
    }
    LiveServerTest::SetUp();
  }
  void TearDown() override {
    LiveServerTest::TearDown();
    // Removes the directory and everything uploaded into it after the base teardown.
    fs::remove_all(server_workdir_);
  }

  fs::path Dir() const { return fs::path(server_workdir_) / "webroot/attachments_files"; }

  // The multipart Content-Type with the boundary is appended to the caller's headers, which are
  // taken by value.
  HttpReply Upload(const std::string& target, const std::vector<FormPart>& parts, Fields headers = {}) {
    headers.emplace_back("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
    return Call("POST", target, MultipartBody(parts), headers);
  }
  // The file part, named "file" and typed text/plain, goes after any extra fields and is posted to
  // the API route.
  HttpReply UploadFile(const std::string& filename, const std::string& content,
                       std::vector<FormPart> fields = {}) {
    fields.push_back({"file", content, filename, "text/plain"});
    return Upload("/api/v1/attachments", fields);
  }

  std::string Column(int id, const std::string& column) {
    return db_->Scalar("SELECT " + column + " FROM attachments WHERE id=" + std::to_string(id));
  }
  // Reads the stored bytes exactly; a file that cannot be opened reads as an empty string.
  std::string Stored(const std::string& file) const {
    std::ifstream in(Dir() / file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Sorted so lists compare in a fixed order; dot-files such as unfinished uploads are listed too,
  // and a directory not yet made gives an empty list.
  std::vector<std::string> StoredNames() const {
    std::vector<std::string> names;
    if (!fs::exists(Dir())) return names;
    for (const auto& e : fs::directory_iterator(Dir())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// principle_id defaults to 1 when it is missing or not a number, and name defaults to the client's
// file name. Query-string fields replace body fields, while body-only fields (principle 2) remain.
TEST_F(AttachmentsTest, UploadStoresTheFileAndItsRow) {
  struct Case {
    std::string label;
    std::vector<FormPart> parts;
    std::string query;
    // Expected: principle|name|filename|description, and the stored name after "<seconds>_".
    std::string row, stored_suffix;
  } cases[] = {
      {"principle and no name",
       {Value("principle_id", "4")},
       "",
       "4|datasheet.pdf|datasheet.pdf|",
       "datasheet.pdf"},
      {"no principle", {}, "", "1|datasheet.pdf|datasheet.pdf|", "datasheet.pdf"},
      {"principle not a number",
       {Value("principle_id", "x")},
       "",
       "1|datasheet.pdf|datasheet.pdf|",
       "datasheet.pdf"},
      {"name and description",
       {Value("name", "Sheet"), Value("description", "Rev B")},
       "",
       "1|Sheet|datasheet.pdf|Rev B",
       "datasheet.pdf"},
      {"the query string wins",
       {Value("name", "FromBody"), Value("principle_id", "2")},
       "?name=FromQuery&description=q",
       "2|FromQuery|datasheet.pdf|q",
       "datasheet.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<FormPart> parts = c.parts;
    parts.push_back({"file", "%PDF-1.4 content", "datasheet.pdf", "application/pdf"});
    // The seconds prefix of the stored name must fall between the clock read before and after the
    // request.
    int64_t before = std::time(nullptr);
    HttpReply r = Upload("/api/v1/attachments" + c.query, parts);
    int64_t after = std::time(nullptr);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.body, m, std::regex(R"(\{"id":(\d+)\}\n)"))) << r.body;
    int id = std::stoi(m[1]);
    EXPECT_EQ(Column(id, "CONCAT_WS('|', principle_id, name, filename, description)"), c.row);
    // The size is 16, the byte length of "%PDF-1.4 content", and the type is the one the file part
    // declared.
    EXPECT_EQ(Column(id, "CONCAT_WS('|', type, size, archived)"), "application/pdf|16|0");
    std::string file = Column(id, "file");
    ASSERT_TRUE(std::regex_match(file, m, std::regex(R"((\d+)_(.*))"))) << file;
    EXPECT_GE(std::stoll(m[1]), before);
    EXPECT_LE(std::stoll(m[1]), after);
    EXPECT_EQ(m[2], c.stored_suffix);
    EXPECT_EQ(Stored(file), "%PDF-1.4 content");
    // Removing the file lets the next case, which uploads the same name and may land in the same
    // second, get a plain "<seconds>_" name instead of a numbered one that the regex would not
    // match.
    fs::remove(Dir() / file);
  }
}

// Only the last path component of the client's name is kept, with "/" as separator. "." and ".."
// stay as the suffix after the prefix, where they are ordinary names; "docs/" leaves nothing.
// Control characters remain in the filename column but become "_" in the stored name.
TEST_F(AttachmentsTest, ClientFileNamesStayInsideTheDirectory) {
  struct Case {
    std::string client_name, filename, stored_suffix;
  } cases[] = {
      {"C:/docs/list.xlsx", "list.xlsx", "list.xlsx"},
      {"docs/list.xlsx", "list.xlsx", "list.xlsx"},
      {"README", "README", "README"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar.gz"},
      {"../../../etc/passwd", "passwd", "passwd"},
      {"..", "..", ".."},
      {".", ".", "."},
      {"docs/", "", ""},
      {"tab\there\x01.txt", "tab\there\x01.txt", "tab_here_.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client_name);
    HttpReply r = UploadFile(c.client_name, "data");
    ASSERT_EQ(r.status, 201) << r.body;
    // substr(6) skips {"id": and stoi stops at the closing brace.
    int id = std::stoi(r.body.substr(6));
    EXPECT_EQ(Column(id, "filename"), c.filename);
    std::string file = Column(id, "file");
    EXPECT_EQ(file.substr(file.find('_') + 1), c.stored_suffix);
    ASSERT_TRUE(fs::is_regular_file(Dir() / file)) << file;
    EXPECT_EQ(Stored(file), "data");
  }
  // Nothing was written outside the upload directory.
  for (const auto& e : fs::recursive_directory_iterator(server_workdir_)) {
    if (e.is_symlink()) continue;
    EXPECT_TRUE(e.path() == Dir() || e.path().parent_path() == Dir() || e.path() == Dir().parent_path())
        << e.path();
  }
}

// Each failure must leave no row and no file, checked once after all cases. A file part needs the
// name "file" and a non-empty file name, a cut-off body is an error, and a broken query escape
// refuses even a well-formed upload.
TEST_F(AttachmentsTest, UploadsThatAreRefused) {
  const std::string multipart = std::string("multipart/form-data; boundary=") + kBoundary;
  struct Case {
    std::string label, target, content_type, body;
    int status;
    std::string message;
  } cases[] = {
      {"URL-encoded body", "/attachments/add", "application/x-www-form-urlencoded", "file=x", 400,
       "request Content-Type isn't multipart/form-data"},
      {"no content type", "/attachments/add", "", "", 400, "request Content-Type isn't multipart/form-data"},
      {"no file part", "/attachments/add", multipart, MultipartBody({Value("name", "x")}), 400,
       "No file uploaded"},
      {"file under another name", "/api/v1/attachments", multipart,
       MultipartBody({File("upload", "x", "a.txt")}), 400, "No file uploaded"},
      {"no file chosen", "/api/v1/attachments", multipart, MultipartBody({File("file", "", "")}), 400,
       "No file uploaded"},
      {"no final boundary", "/api/v1/attachments", multipart,
       MultipartBody({File("file", "x", "a.txt")}).substr(0, 90), 400, "multipart: unexpected end of body"},
      {"bad query string", "/api/v1/attachments?name=%zz", multipart,
       MultipartBody({File("file", "x", "a.txt")}), 400, "invalid URL escape \"%zz\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fields headers;
    if (!c.content_type.empty()) headers.emplace_back("Content-Type", c.content_type);
    ExpectTextError(Call("POST", c.target, c.body, headers), c.status, c.message);
  }
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM attachments"), "0");
  EXPECT_TRUE(StoredNames().empty());
}

TEST_F(AttachmentsTest, FileSystemFailures) {
  // A file where the upload directory's parent should be.
  std::ofstream(fs::path(server_workdir_) / "webroot") << "in the way";
  ExpectTextError(UploadFile("a.txt", "x"), 500, "Failed to create attachments directory");
  fs::remove(fs::path(server_workdir_) / "webroot");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM attachments"), "0");
  EXPECT_TRUE(StoredNames().empty());
}

TEST_F(AttachmentsTest, LongClientNamesAreShortenedToFit) {
  // The stored name is "<10 digits>_" and the client's name, 255 bytes at most.
  constexpr size_t kRoom = 255 - 11;
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Two bytes each in UTF-8.
  const std::string e = "\xc3\xa9", u = "\xc3\xbc";
  struct Case {
    std::string label, client_name, stored_suffix;
  } cases[] = {
      {"fits exactly", std::string(kRoom - 4, 'f') + ".txt", std::string(kRoom - 4, 'f') + ".txt"},
      {"one byte over", std::string(kRoom - 3, 'o') + ".txt", std::string(kRoom - 4, 'o') + ".txt"},
      {"250 bytes", std::string(246, 'q') + ".txt", std::string(kRoom - 4, 'q') + ".txt"},
      {"300 bytes of two-byte characters", repeat(e, 148) + ".pdf", repeat(e, (kRoom - 4) / 2) + ".pdf"},
      {"a cut that would split a character", "x" + repeat(e, 148) + ".pdf", "x" + repeat(e, 119) + ".pdf"},
      {"300 bytes with control characters", repeat(u, 147) + "\t\x01.pdf", repeat(u, 120) + ".pdf"},
      {"an extension too long to be one", "a." + std::string(252, 'b'), "a." + std::string(kRoom - 2, 'b')},
      {"no extension", repeat(e, 150), repeat(e, kRoom / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HttpReply r = UploadFile(c.client_name, "long");
    ASSERT_EQ(r.status, 201) << r.body;
    int id = std::stoi(r.body.substr(6));
    // Only the stored name is shortened; the filename column holds the client's name unchanged.
    EXPECT_EQ(Column(id, "filename"), c.client_name) << "the row keeps the name as sent";
    std::string file = Column(id, "file");
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.substr(file.find('_') + 1), c.stored_suffix);
    EXPECT_EQ(Stored(file), "long");
  }
  // Longer than the columns hold: the name and the client's file name are
  // shortened keeping the extension, never refused with the database's words.
  HttpReply r = UploadFile(std::string(300, 'n') + ".txt", "x");
  ASSERT_EQ(r.status, 201) << r.body;
  int id = std::stoi(r.body.substr(6));
  EXPECT_EQ(Column(id, "filename"), std::string(251, 'n') + ".txt");
  EXPECT_EQ(Column(id, "name"), std::string(251, 'n') + ".txt");
  // One stored file per case plus this upload: none collided or was lost.
  EXPECT_EQ(StoredNames().size(), std::size(cases) + 1);
}

// At start-up the server reports whole files with no row, keeping them, and removes unfinished
// uploads. These are named ".upload-<host>-<pid>-<n>" or ".upload-<pid>-<n>", and are removed when
// this host's writer is gone or when they were last written more than an hour ago.
TEST_F(AttachmentsTest, StartUpReportsFilesWithoutRowsAndRemovesUnfinishedUploads) {
  ASSERT_EQ(UploadFile("listed.txt", "listed").status, 201);
  const std::string listed = Column(1, "file");
  // What a crash leaves: a whole file whose row was never inserted, and
  // uploads still being written. The directory may be shared with other
  // servers: their uploads in progress stay until they have been left
  // unwritten for an hour.
  std::ofstream(Dir() / "1700000000_no-row.txt") << "orphan";
  std::ofstream(Dir() / "1700000001_line\nbreak.txt") << "orphan";
  // The zeroed buffer and the size minus one keep the host name NUL-terminated even if it is cut.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string here = ".upload-" + std::string(host) + "-";
  // 4194305 is one above the largest pid limit Linux allows, 2^22.
  const std::string gone_pid = "4194305";  // above any pid the kernel gives
  const std::string live_pid = std::to_string(getpid());
  struct Temp {
    std::string name;
    bool old;  // last written two hours ago
    bool removed;
  } temps[] = {
      {here + gone_pid + "-1", false, true},        // this machine, its writer gone
      {here + live_pid + "-2", false, false},       // this machine, its writer still running
      {here + live_pid + "-3", true, true},         // ... but left unwritten for two hours
      {".upload-other-host-4242-1", false, false},  // another server's upload in progress
      {".upload-other-host-4242-2", true, true},    // another server's, abandoned
      {".upload-4242-1", false, false},             // an older form without the host
      {".upload-4242-2", true, true},
  };
  for (const Temp& t : temps) {
    std::ofstream(Dir() / t.name) << "half of";
    if (t.old) fs::last_write_time(Dir() / t.name, fs::file_time_type::clock::now() - std::chrono::hours(2));
  }
  RestartServer();
  std::string log = server_->Log();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex("Checked webroot/attachments_files: ([^\n]*)"))) << log;
  // A newline in a logged name is shown as "?". Four temporaries are removed: the gone pid and the
  // three that are two hours old.
  EXPECT_EQ(m[1].str(),
            "2 file(s) with no attachment row, kept (1700000000_no-row.txt, 1700000001_line?break.txt); "
            "4 unfinished upload(s) removed");
  for (const Temp& t : temps) EXPECT_EQ(fs::exists(Dir() / t.name), !t.removed) << t.name;
  // The surviving temporaries are removed by hand so the listing below holds only real files.
  for (const Temp& t : temps) fs::remove(Dir() / t.name);
  EXPECT_EQ(StoredNames(),
            (std::vector<std::string>{"1700000000_no-row.txt", "1700000001_line\nbreak.txt", listed}));

  // All in order: nothing is logged.
  fs::remove(Dir() / "1700000000_no-row.txt");
  fs::remove(Dir() / "1700000001_line\nbreak.txt");
  RestartServer();
  // With no orphans and no temporaries, the start-up check writes no line at all.
  EXPECT_EQ(server_->Log().find("webroot/attachments_files"), std::string::npos) << server_->Log();
}

TEST_F(AttachmentsTest, AKilledServerLeavesOnlyWholeFiles) {
  // Uploads small enough to be held in memory, which the server then writes
  // out; it is killed while it does, at a different moment in each round.
  constexpr size_t kSize = 12 << 20;
  constexpr int kUploads = 3;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<int> sent = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kUploads; ++i) {
      std::string name = "r" + std::to_string(round) + "u" + std::to_string(i) + ".bin";
      // Each upload's bytes are all 'a'+i, so a stored file's expected byte can be read from the
      // digit after "u" in its name.
      std::string body = MultipartBody({File("file", std::string(kSize, static_cast<char>('a' + i)), name)});
      std::string request =
          "POST /api/v1/attachments HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
          "boundary=" +
          std::string(kBoundary) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      threads.emplace_back([this, &sent, request = std::move(request)] {
        testing::HttpClient client(server_->port());
        client.WriteRaw(request);
        ++sent;
        client.ReadReply();  // the reply, or nothing once the server is gone
      });
    }
    while (sent < kUploads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Kill delays of 0, 6, 24 and 54 ms for rounds 0 to 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(round * round * 6));
    server_->Kill();
    for (auto& t : threads) t.join();

    for (const std::string& name : StoredNames()) {
      // Dot-files are unfinished uploads, which may be partial; every other stored file must be
      // whole.
      if (name.starts_with(".")) continue;
      std::string content = Stored(name);
      // The first "u" in "<seconds>_r<round>u<i>.bin" is the one before the upload index, since
      // the seconds, "_" and "r<round>" hold none.
      char expected = static_cast<char>('a' + (name[name.find('u') + 1] - '0'));
      EXPECT_EQ(content.size(), kSize) << name << " is cut short";
      EXPECT_EQ(content.find_first_not_of(expected), std::string::npos) << name;
    }
    RestartServer();
    // Every stored file has a row, or start-up named it; every row has its
    // file; nothing half-written is left.
    const std::string log = server_->Log();
    // Rows' file names are joined by newlines; IFNULL turns no rows into an empty string, so the
    // loop below runs zero times.
    std::stringstream rows(
        db_->Scalar("SELECT IFNULL(GROUP_CONCAT(file SEPARATOR '\\n'), '') FROM attachments"));
    for (std::string file; std::getline(rows, file);) EXPECT_TRUE(fs::exists(Dir() / file)) << file;
    for (const std::string& name : StoredNames()) {
      // The restart must have removed the killed server's temporaries, whose pid is gone.
      EXPECT_FALSE(name.starts_with(".upload-")) << name;
      if (db_->Scalar("SELECT COUNT(*) FROM attachments WHERE file='" + name + "'") == "0") {
        EXPECT_NE(log.find(name), std::string::npos) << name << " has no row and was not reported:\n" << log;
      }
    }
  }
}

TEST_F(AttachmentsTest, AFailedInsertRemovesTheStoredFile) {
  // The CHECK makes the insert fail for the name "fail" after the file has already been stored.
  db_->Exec("ALTER TABLE attachments ADD CONSTRAINT name_not_fail CHECK (name <> 'fail')");
  for (const Fields& headers : {Fields{}, Fields{{"HX-Request", "true"}}}) {
    HttpReply r =
        Upload("/attachments/add", {Value("name", "fail"), File("file", "x", "doomed.txt")}, headers);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
    // Plain and partial-page requests both get a plain-text 500 whose body holds the database's
    // message naming the constraint.
    EXPECT_NE(r.body.find("name_not_fail"), std::string::npos) << r.body;
  }
  EXPECT_TRUE(StoredNames().empty());
  // A partial-page request that succeeds gets the notice.
  HttpReply r = Upload("/attachments/add", {File("file", "x", "fine.txt")}, {{"HX-Request", "true"}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("Content-Type"), "text/html");
  EXPECT_EQ(r.body, R"(<div class="notification is-success">Attachment uploaded successfully</div>)");
}

TEST_F(AttachmentsTest, SameNameInTheSameSecondKeepsBothFiles) {
  // Names of the next seconds are taken already, as by an upload a moment ago.
  fs::create_directories(Dir());
  int64_t now = std::time(nullptr);
  // Names for this second and the next three are taken, so the upload cannot avoid a clash by
  // waiting for a new second.
  for (int64_t t = now; t < now + 4; ++t) std::ofstream(Dir() / (std::to_string(t) + "_same.txt")) << "first";
  HttpReply r = UploadFile("same.txt", "second");
  ASSERT_EQ(r.status, 201) << r.body;
  std::string file = Column(1, "file");
  // A clash adds "-2" after the seconds; the file already there keeps its contents.
  EXPECT_TRUE(std::regex_match(file, std::regex(R"(\d+-2_same\.txt)"))) << file;
  EXPECT_EQ(Stored(file), "second");
  EXPECT_EQ(Stored(file.substr(0, file.find('-')) + "_same.txt"), "first");

  // Uploads racing for one name each get a file of their own.
  constexpr int kUploads = 4;
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i) {
    threads.emplace_back([this, i] {
      std::string content = "upload " + std::to_string(i);
      HttpReply reply = UploadFile("race.txt", content, {Value("description", content)});
      EXPECT_EQ(reply.status, 201) << reply.body;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(db_->Scalar("SELECT COUNT(DISTINCT file) FROM attachments WHERE filename='race.txt'"),
            std::to_string(kUploads));
  // The race uploads are rows 2 to 5, and each stored file must hold the content its own request
  // sent, which the description repeats.
  for (int id = 2; id < 2 + kUploads; ++id) EXPECT_EQ(Stored(Column(id, "file")), Column(id, "description"));
}

TEST_F(AttachmentsTest, LargeFilesPassThroughTemporaryFiles) {
  // Past the 32 MiB kept in memory; the first upload also makes the directory.
  std::string content(33 << 20, '\0');
  // A byte pattern from i*7919 shifted right by 8, so a misplaced or repeated block would change
  // the contents.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 8);
  for (int id = 1; id <= 2; ++id) {
    HttpReply r = UploadFile("big.bin", content);
    ASSERT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(Column(id, "size"), std::to_string(content.size()));
    EXPECT_TRUE(Stored(Column(id, "file")) == content);
  }
  // Two uploads and two names: the temporary files are gone.
  EXPECT_EQ(StoredNames().size(), 2u) << "no temporary files are left behind";
}

TEST_F(AttachmentsTest, DeleteArchivesTheRowAndKeepsTheFile) {
  ASSERT_EQ(UploadFile("a.txt", "a").status, 201);
  ASSERT_EQ(UploadFile("b.txt", "b").status, 201);
  // Both delete routes answer 204, and an unknown id does too.
  EXPECT_EQ(Call("DELETE", "/api/v1/attachments/1").status, 204);
  EXPECT_EQ(Call("POST", "/attachments/delete/2").status, 204);
  EXPECT_EQ(Call("DELETE", "/api/v1/attachments/99").status, 204);
  // Archived rows leave the active list but show in the archive, and can still be viewed with
  // archived true; both files remain on disk.
  EXPECT_EQ(GetJSON("/api/v1/attachments").body, "[]\n");
  HttpReply archived = GetJSON("/attachments/archived");
  EXPECT_NE(archived.body.find("\"filename\":\"a.txt\""), std::string::npos);
  EXPECT_NE(archived.body.find("\"filename\":\"b.txt\""), std::string::npos);
  HttpReply got = GetJSON("/attachments/view/1");
  EXPECT_EQ(got.status, 200);
  EXPECT_NE(got.body.find("\"archived\":true"), std::string::npos) << got.body;
  EXPECT_EQ(StoredNames().size(), 2u);
  ExpectTextError(GetJSON("/api/v1/attachments/3"), 404, "Attachment not found");
  ExpectTextError(GetJSON("/api/v1/attachments/x"), 400, "Invalid attachment ID");
  ExpectTextError(Call("POST", "/attachments/delete/x"), 400, "Invalid attachment ID");
}

TEST_F(AttachmentsTest, UpdateWritesNameAndDescription) {
  ASSERT_EQ(UploadFile("a.txt", "a", {Value("description", "old")}).status, 201);
  std::string file = Column(1, "file");
  // A form edit writes both name and description, so the description not sent becomes empty.
  EXPECT_EQ(SendForm("POST", "/attachments/edit/1", "name=Renamed").status, 204);
  EXPECT_EQ(Column(1, "CONCAT(name, '|', description)"), "Renamed|");
  EXPECT_EQ(SendJSON("PUT", "/api/v1/attachments/1", R"({"description":"new","id":7})").status, 204);
  // The PUT clears the name it omits, ignores the JSON id, and leaves the stored file and its
  // contents alone.
  EXPECT_EQ(Column(1, "CONCAT(name, '|', description, '|', file)"), "|new|" + file);
  EXPECT_EQ(Stored(file), "a");
  // Malformed JSON gets a plain-text 400.
  HttpReply bad_json = SendJSON("PUT", "/api/v1/attachments/1", "{");
  EXPECT_EQ(bad_json.status, 400);
  EXPECT_EQ(bad_json.Header("Content-Type"), "text/plain; charset=utf-8");
  ExpectTextError(SendForm("POST", "/attachments/edit/1", "name=%zz"), 400, "invalid URL escape \"%zz\"");
  ExpectTextError(SendForm("POST", "/attachments/edit/abc", "name=x"), 400, "Invalid attachment ID");
}

}  // namespace
}  // namespace kez

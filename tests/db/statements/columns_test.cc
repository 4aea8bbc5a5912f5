// Every reading statement against the schema: the columns that the database
// reports for its text (names, in select-list order) must be the fields of
// the record it is read into, in order. Rows are scanned by position and the
// kinds alone cannot tell two text columns apart, so two swapped columns of
// one type would otherwise read each other's values without any error.
#include <gtest/gtest.h>
#include <mysql.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db/statements/accounts.h"
#include "db/statements/change_history.h"
#include "db/statements/company_settings.h"
#include "db/statements/customer_contacts.h"
#include "db/statements/document_sendings.h"
#include "db/statements/list_views.h"
#include "db/statements/picker_searches.h"
#include "db/statements/queries.h"
#include "db/statements/record_links.h"
#include "db/statements/record_list_views.h"
#include "db/statements/sales.h"
#include "support/test_database.h"

namespace kez::testing {
namespace {

// A handle that runs nothing: it keeps the text of the last query and
// answers it with no rows, so any reading operation can be called for the
// text it sends.
class TextRecorder : public DBTX {
 public:
  // Records the text, then fails with "not run", so an operation that executes instead of reading
  // still leaves its text in last but gets no result to act on.
  Result<ExecResult> ExecContext(const Context&, std::string_view query, std::span<const FieldRef>) override {
    last = query;
    return {{}, Error("not run")};
  }
  // The null statement always comes paired with an error, and the text is recorded before either
  // is returned.
  Result<std::unique_ptr<Stmt>> PrepareContext(const Context&, std::string_view query) override {
    last = query;
    return {nullptr, Error("not run")};
  }
  // An empty cursor with no error: a many-row read leaves its loop at once and returns an empty
  // list. Only the type of that result matters to InfoOf.
  Result<std::unique_ptr<Rows>> QueryContext(const Context&, std::string_view query,
                                             std::span<const FieldRef>) override {
    last = query;
    return {std::make_unique<NoRowsCursor>(), Error()};
  }
  // The row wraps the same empty cursor, so a one-row read gets no values; the test needs only the
  // text it sent and the type it returns.
  Row QueryRowContext(const Context&, std::string_view query, std::span<const FieldRef>) override {
    last = query;
    return Row(std::make_unique<NoRowsCursor>(), Error());
  }

  // Overwritten by every call, so for an operation that sends more than one statement only the
  // last one is checked. The test clears it before each reading so that an operation sending
  // nothing is caught.
  std::string last;

 private:
  // Next is false from the start, so a loop that checks Next first never reaches Scan; Scan still
  // answers "no row" if it is called directly.
  class NoRowsCursor : public Rows {
   public:
    bool Next() override { return false; }
    Error Scan(std::span<const FieldRef>) override { return Error("no row"); }
    Error Err() const override { return Error(); }
    Error Close() override { return Error(); }
  };
};

// The result's value is never read: R is deduced from the result type alone and must have a static
// Info().
template <class R>
const RecordInfo* InfoOf(const Result<R>&) {
  return &R::Info();
}
// More specialised than the overload above, so a list read such as Result<std::vector<Country>>
// resolves to the element's record rather than to the vector.
template <class R>
const RecordInfo* InfoOf(const Result<std::vector<R>>&) {
  return &R::Info();
}

// One reading statement: the operation that sends it, and the record that
// its rows fill (nullptr for a statement that reads one bare value).
struct Reading {
  // Labels each failure through SCOPED_TRACE, and is matched against the "-- name:" tags in the
  // coverage test below, so it must equal the statement's tag name.
  std::string name;
  // Runs the operation on the given handle and returns the record its rows fill, or nullptr for a
  // bare value.
  std::function<const RecordInfo*(DBTX&, const Context&)> call;
};

// The argument values only have to produce valid statement text: each text is prepared, never run,
// so no row has to match. Entries for bare values and for LoadCompany and LoadRelay call the
// operation only for the text it leaves in the recorder, and return their record (or nullptr)
// directly rather than deriving it from the result.
std::vector<Reading> Readings() {
  // Captured by copy in the [=] lambdas, which keeps each lambda valid after Readings returns.
  const PageParams page{.limit = 1, .offset = 0};
  // clang-format off
  return {
    {"GetAllCountries", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetAllCountries(c)); }},
    {"GetCountry", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetCountry(c, 1)); }},
    {"ListCountries", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListCountries(c, page)); }},
    {"SearchCountriesByName", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).SearchCountriesByName(c, "a")); }},
    {"GetAllStates", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetAllStates(c)); }},
    {"GetAllPrinciples", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetAllPrinciples(c)); }},
    {"GetPrinciple", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetPrinciple(c, 1)); }},
    {"GetAllStatuses", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetAllStatuses(c)); }},
    {"GetStatus", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetStatus(c, 1)); }},
    {"ListStatuses", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListStatuses(c, page)); }},
    {"GetAllUsers", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetAllUsers(c)); }},
    {"GetUser", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetUser(c, 1)); }},
    {"GetCustomer", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetCustomer(c, 1)); }},
    {"ListCustomers", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListCustomers(c, page)); }},
    {"SearchCustomersByName", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).SearchCustomersByName(c, {})); }},
    {"GetAddress", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetAddress(c, 1)); }},
    {"GetCustomerAddresses", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetCustomerAddresses(c, 1)); }},
    {"ListAddresses", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListAddresses(c, page)); }},
    {"GetProduct", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetProduct(c, 1)); }},
    {"ListProducts", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListProducts(c, page)); }},
    {"SearchProductsByTitle", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).SearchProductsByTitle(c, {})); }},
    {"GetPurchaseOrder", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetPurchaseOrder(c, 1)); }},
    {"GetPurchaseOrderByDocumentID", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetPurchaseOrderByDocumentID(c, 1)); }},
    {"ListPurchaseOrders", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListPurchaseOrders(c, page)); }},
    {"SearchPurchaseOrdersByTitle", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).SearchPurchaseOrdersByTitle(c, {})); }},
    {"GetAttachment", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetAttachment(c, 1)); }},
    {"ListAttachments", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListAttachments(c, page)); }},
    {"ListArchivedAttachments", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListArchivedAttachments(c, page)); }},
    {"GetEnquiry", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetEnquiry(c, 1)); }},
    {"ListEnquiries", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListEnquiries(c, page)); }},
    {"ListArchivedEnquiries", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListArchivedEnquiries(c, page)); }},
    {"SearchEnquiries", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).SearchEnquiries(c, {})); }},
    {"GetDocument", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetDocument(c, 1)); }},
    {"GetDocumentWithUser", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetDocumentWithUser(c, 1)); }},
    {"GetRecentDocuments", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetRecentDocuments(c, 1)); }},
    {"ListDocuments", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListDocuments(c, page)); }},
    {"ListDocumentsByType", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListDocumentsByType(c, {})); }},
    {"GetLineItem", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetLineItem(c, 1)); }},
    {"GetLineItemsTable", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).GetLineItemsTable(c, 1)); }},
    {"ListLineItems", [=](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListLineItems(c, page)); }},
    {"ListLineItemsByDocument", [](DBTX& db, const Context& c) { return InfoOf(Queries(db).ListLineItemsByDocument(c, 1)); }},
    {"GetMaxItemNumber", [](DBTX& db, const Context& c) { Queries(db).GetMaxItemNumber(c, 1); return static_cast<const RecordInfo*>(nullptr); }},
    {"GetSale", [](DBTX& db, const Context& c) { return InfoOf(SaleStatements(db).GetSale(c, 1)); }},
    {"GetSaleDocument", [](DBTX& db, const Context& c) { return InfoOf(SaleStatements(db).GetSaleDocument(c, 1)); }},
    {"ListEnquiryDocuments", [](DBTX& db, const Context& c) { return InfoOf(SaleStatements(db).ListEnquiryDocuments(c, 1)); }},
    {"ListLinePrinciples", [](DBTX& db, const Context& c) { return InfoOf(SaleStatements(db).ListLinePrinciples(c, 1)); }},
    {"ListCustomerEnquiries", [](DBTX& db, const Context& c) { return InfoOf(RecordLinks(db).ListCustomerEnquiries(c, 1, 1)); }},
    {"ListPrincipleAttachments", [](DBTX& db, const Context& c) { return InfoOf(RecordLinks(db).ListPrincipleAttachments(c, 1)); }},
    {"ListPrincipleArchivedAttachments", [](DBTX& db, const Context& c) { return InfoOf(RecordLinks(db).ListPrincipleArchivedAttachments(c, 1)); }},
    {"ListCustomerCategories", [](DBTX& db, const Context& c) { return InfoOf(RecordLinks(db).ListCustomerCategories(c)); }},
    {"ListCustomerContacts", [](DBTX& db, const Context& c) { return InfoOf(CustomerContacts(db).List(c, 1)); }},
    {"GetCustomerContact", [](DBTX& db, const Context& c) { return InfoOf(CustomerContacts(db).Get(c, 1, 1)); }},
    {"SaleDefaults", [](DBTX& db, const Context& c) { return InfoOf(CustomerContacts(db).Defaults(c, 1)); }},
    {"ListCountryGst", [](DBTX& db, const Context& c) { return InfoOf(CustomerContacts(db).ListCountryGst(c)); }},
    {"ListProductCategories", [](DBTX& db, const Context& c) { return InfoOf(RecordLinks(db).ListProductCategories(c)); }},
    {"LoadCompany", [](DBTX& db, const Context& c) { CompanySettings(db).LoadCompany(c, {}); return &CompanySettingsRow::Info(); }},
    {"LoadGstRate", [](DBTX& db, const Context& c) { CompanySettings(db).LoadGstRate(c); return static_cast<const RecordInfo*>(nullptr); }},
    {"LoadRelay", [](DBTX& db, const Context& c) { CompanySettings(db).LoadRelay(c); return &MailRelayRow::Info(); }},
    {"ListSeries", [](DBTX& db, const Context& c) { return InfoOf(CompanySettings(db).ListSeries(c)); }},
    {"EnquiryView", [](DBTX& db, const Context& c) { return InfoOf(ListViews(db).Enquiries(c, {}, 1, 0)); }},
    {"CountEnquiryView", [](DBTX& db, const Context& c) { ListViews(db).CountEnquiries(c, {}); return static_cast<const RecordInfo*>(nullptr); }},
    {"DocumentView", [](DBTX& db, const Context& c) { return InfoOf(ListViews(db).Documents(c, {}, 1, 0)); }},
    {"CountDocumentView", [](DBTX& db, const Context& c) { ListViews(db).CountDocuments(c, {}); return static_cast<const RecordInfo*>(nullptr); }},
    // Every condition and a sort, so that the whole text is read.
    {"CustomerView", [](DBTX& db, const Context& c) { return InfoOf(RecordListViews(db).Customers(c, {"a", 1, "2024-01-01", "2024-12-31", "country", true}, 1, 0)); }},
    {"CountCustomerView", [](DBTX& db, const Context& c) { RecordListViews(db).CountCustomers(c, {"a", 1, "2024-01-01", "", "", false}); return static_cast<const RecordInfo*>(nullptr); }},
    {"ProductView", [](DBTX& db, const Context& c) { return InfoOf(RecordListViews(db).Products(c, {"a", 1, "yes", "principle", false}, 1, 0)); }},
    {"CountProductView", [](DBTX& db, const Context& c) { RecordListViews(db).CountProducts(c, {"a", 1, "no", "", false}); return static_cast<const RecordInfo*>(nullptr); }},
    {"PurchaseOrderView", [](DBTX& db, const Context& c) { return InfoOf(RecordListViews(db).PurchaseOrders(c, {"a", 1, "dispatched", "2024-01-01", "2024-12-31", "status", true}, 1, 0)); }},
    {"CountPurchaseOrderView", [](DBTX& db, const Context& c) { RecordListViews(db).CountPurchaseOrders(c, {"a", 1, "open", "", "2024-12-31", "", false}); return static_cast<const RecordInfo*>(nullptr); }},
    {"PickProducts", [](DBTX& db, const Context& c) { return InfoOf(PickerSearches(db).Products(c, "a", 1)); }},
    {"PickCustomers", [](DBTX& db, const Context& c) { return InfoOf(PickerSearches(db).Customers(c, "a", 1)); }},
    {"ListSendings", [](DBTX& db, const Context& c) { return InfoOf(DocumentSendings(db).ListForDocument(c, 1)); }},
    {"FindAccount", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).FindAccount(c, "a")); }},
    {"GetAccount", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).GetAccount(c, 1)); }},
    {"ListAccounts", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).ListAccounts(c)); }},
    {"SessionActor", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).SessionActor(c, "a", 1, 1)); }},
    {"TokenActor", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).TokenActor(c, "a")); }},
    {"ListTokens", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).ListTokens(c, 1)); }},
    {"ListChangesForRecord", [](DBTX& db, const Context& c) { return InfoOf(ChangeHistory(db).ListForRecord(c, "customers", "1", 1)); }},
    {"GetChange", [](DBTX& db, const Context& c) { return InfoOf(ChangeHistory(db).GetChange(c, "1")); }},
    {"FailuresOfName", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).FailuresOfName(c, "a", 1)); }},
    {"FailuresOfAddress", [](DBTX& db, const Context& c) { return InfoOf(AccountStatements(db).FailuresOfAddress(c, "a", 1)); }},
  };
  // clang-format on
}

// The names of the columns that the server reports for a statement text,
// prepared (not run) on a connection to the test database.
class ColumnReader {
 public:
  // A failed connection is recorded as a non-fatal failure; every later Columns call then fails at
  // prepare as well, so no reading passes unchecked. std::stoi throws if the port text is not a
  // number.
  explicit ColumnReader(const TestDatabase& db) : conn_(mysql_init(nullptr)) {
    const TestDbServer& s = db.server();
    if (!mysql_real_connect(conn_, s.host.c_str(), s.user.c_str(), s.password.c_str(), db.name().c_str(),
                            static_cast<unsigned>(std::stoi(s.port)), nullptr, 0)) {
      ADD_FAILURE() << "connect: " << mysql_error(conn_);
    }
  }
  // The handle from mysql_init is closed whether or not the connection succeeded.
  ~ColumnReader() { mysql_close(conn_); }

  // The column names, or a failure naming the server's message.
  std::vector<std::string> Columns(const std::string& text) {
    // Stays empty when preparing fails or the statement returns no result set, so the comparison
    // in the test fails too instead of passing silently.
    std::vector<std::string> names;
    MYSQL_STMT* stmt = mysql_stmt_init(conn_);
    // Preparing makes the server parse the text and resolve its columns without running it or
    // reading any rows.
    if (mysql_stmt_prepare(stmt, text.data(), text.size()) != 0) {
      // The server's message is followed by the full text, so a syntax error can be found without
      // rerunning the operation.
      ADD_FAILURE() << "prepare: " << mysql_stmt_error(stmt) << "\n" << text;
    } else if (MYSQL_RES* meta = mysql_stmt_result_metadata(stmt)) {
      MYSQL_FIELD* fields = mysql_fetch_fields(meta);
      // Names come in select-list order and are the aliases the statement gives, so SELECT a AS b
      // reports b.
      for (unsigned i = 0; i < mysql_num_fields(meta); ++i) names.emplace_back(fields[i].name);
      mysql_free_result(meta);
    }
    // Closed on every path, including a failed prepare.
    mysql_stmt_close(stmt);
    return names;
  }

 private:
  MYSQL* conn_;
};

// Field keys in declared order: a record with fields id and name gives {"id", "name"}, which the
// statement's select list must match alias for alias.
std::vector<std::string> FieldColumns(const RecordInfo& info) {
  std::vector<std::string> names;
  for (const FieldInfo& f : info.fields) names.emplace_back(f.json_key);
  return names;
}

// Each operation is called against the recorder, and the text it sent is prepared on a real test
// database to learn its columns.
TEST(StatementColumnsTest, EveryReadingStatementSelectsItsRecordsFieldsInOrder) {
  TestDatabase db;
  ColumnReader reader(db);
  TextRecorder recorder;
  for (const Reading& reading : Readings()) {
    // Every failure inside the loop carries the reading's name, since all readings share this one
    // test.
    SCOPED_TRACE(reading.name);
    recorder.last.clear();
    const RecordInfo* info = reading.call(recorder, Context::Background());
    // A fatal assertion here ends the whole test at the first operation that sent nothing.
    ASSERT_FALSE(recorder.last.empty()) << "the operation sent no statement";
    std::vector<std::string> columns = reader.Columns(recorder.last);
    if (info == nullptr) {
      // Only the count is checked for a bare value; its column name can be anything.
      EXPECT_EQ(columns.size(), 1u) << "a bare value is one column";
    } else {
      // Vector equality checks count, names and order together, so two swapped columns of one type
      // are reported here.
      EXPECT_EQ(columns, FieldColumns(*info)) << "record " << info->name;
    }
  }
}

// The table above must name every statement that reads rows into a record:
// a new one without a row here would escape the check. The list counts (one
// number) and the CSV exports (rows written out as text under their own
// headers, checked by the export tests) fill no record, so their files are
// not read.
TEST(StatementColumnsTest, TableCoversEveryReadingStatementOfTheDataLayer) {
  // Names in the table; these are compared with the statement files' tags, so a table row whose
  // name differs from its tag is reported as missing.
  std::set<std::string> listed;
  for (const Reading& reading : Readings()) listed.insert(reading.name);
  // These files are skipped by file name only; a reading statement placed in one of them would not
  // be required in the table.
  const std::set<std::string> no_records{"list_counts.cc", "list_exports.cc", "record_list_exports.cc"};
  // Only :one and :many tags match, so statements tagged otherwise (e.g. :exec) need no row; \b
  // stops a longer tag that begins with one of those words from matching. For "-- name: GetCountry
  // :one" the capture is GetCountry.
  const std::regex tag(R"(-- name: (\w+) :(one|many)\b)");
  std::string missing;
  int files = 0;
  // Reads only the files directly inside src/db/statements under KEZ_SOURCE_DIR; subdirectories
  // are not searched.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KEZ_SOURCE_DIR) / "src/db/statements")) {
    if (entry.path().extension() != ".cc" || no_records.count(entry.path().filename().string())) continue;
    ++files;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), tag), end; it != end; ++it) {
      // Collects the missing names separated by spaces, e.g. " GetFoo GetBar", so the failure
      // lists all of them at once.
      if (!listed.count((*it)[1])) missing += " " + (*it)[1].str();
    }
  }
  // Without this, a path that matches no files would leave missing empty and the check would pass
  // with nothing read.
  EXPECT_GT(files, 0) << "no statement file was read: has src/db/statements moved?";
  EXPECT_EQ(missing, "") << "statements without a row in the table";
}

// The check itself tells columns apart by name: the same record with two
// text columns swapped in the select list is caught.
TEST(StatementColumnsTest, SwappedColumnsOfOneTypeAreCaught) {
  TestDatabase db;
  ColumnReader reader(db);
  // name and short_name are both text and only their order differs, which is the case the kinds
  // alone cannot catch.
  const std::vector<std::string> swapped =
      reader.Columns("SELECT id, short_name, name, code FROM principles WHERE id = ?");
  TextRecorder recorder;
  // The recorder's text is not used here; the call is made only to obtain the record type of
  // GetPrinciple.
  const RecordInfo* principle = InfoOf(Queries(recorder).GetPrinciple(Context::Background(), 1));
  // With equal sizes, the inequality below can only come from names or their order, not from the
  // column count.
  ASSERT_EQ(swapped.size(), principle->fields.size());
  EXPECT_NE(swapped, FieldColumns(*principle));
}

}  // namespace
}  // namespace kez::testing

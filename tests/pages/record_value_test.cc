// Records of the data layer seen from templates: fields by name, nullable
// members, lists of records, and owned values that outlive their source.
#include "pages/record_value.h"

#include <gtest/gtest.h>

#include "pages/page_functions.h"
#include "records/models.h"
#include "records/rows.h"
#include "templates/test_data.h"

namespace kez::templates {
namespace {

// A row with HTML-special characters in the title, one nullable time and one nullable int set, and
// the shipping address left at its default, which renders as not valid.
GetEnquiryRow SampleEnquiry() {
  GetEnquiryRow e;
  e.id = 12;
  e.title = "Pumps & <valves>";
  e.created = Timestamp::FromCivil({2024, 3, 7, 14, 5, 9, 0});
  e.submitted = {Timestamp::FromCivil({2024, 3, 8, 9, 0, 0, 0}), true};
  e.billing_address_id = {44, true};
  e.gst = true;
  e.archived = 1;
  return e;
}

TEST(RecordValues, FieldsAndNullableMembers) {
  GetEnquiryRow e = SampleEnquiry();
  Map data;
  data.Set("Enquiry", BorrowRecord(e));
  // Fields are reached by capitalised names such as ID and BillingAddressID. A nullable exposes
  // Valid and its value member, prints as the braced pair, and inside a script becomes a JSON
  // object with the time in ISO form. The lowercase title is refused.
  testing::ExpectRenders(
      {
          {"scalar fields", "{{.Enquiry.ID}} {{.Enquiry.Title}} {{.Enquiry.Gst}} {{.Enquiry.Archived}}",
           "12 Pumps &amp; &lt;valves&gt; true 1"},
          {"a time field", "{{.Enquiry.Created}}", "2024-03-07 14:05:09 &#43;0000 UTC"},
          {"nullable time members",
           "{{if .Enquiry.Submitted.Valid}}{{formatDate .Enquiry.Submitted.Time}}{{end}}", "2024-03-08"},
          {"a nullable prints whole", "{{.Enquiry.Submitted}}", "{2024-03-08 09:00:00 &#43;0000 UTC true}"},
          {"nullable int", "{{with .Enquiry.BillingAddressID}}{{if .Valid}}#{{.Int32}}{{end}}{{end}}", "#44"},
          {"null", "{{if .Enquiry.ShippingAddressID.Valid}}yes{{else}}none{{end}}", "none"},
          {"ints compare and format", "{{eq .Enquiry.ID 12}} {{printf \"%05d\" .Enquiry.ID}}", "true 00012"},
          {"as a script value", "<script>var e = {{.Enquiry.Submitted}};</script>",
           "<script>var e = {\"Time\":\"2024-03-08T09:00:00Z\",\"Valid\":true};</script>"},
          {"JSON keys are not field names", "{{.Enquiry.title}}", nullptr,
           "can't evaluate field title in type GetEnquiryRow"},
      },
      Value::Borrowed(data), TemplateSet::Escaping::kHtml, PageFunctions());
}

TEST(RecordValues, OwnedListsOutliveTheirSource) {
  Value list;
  {
    std::vector<Document> docs(2);
    docs[0].id = 1;
    docs[0].type.value = "quote";
    docs[1].id = 2;
    docs[1].type.value = "invoice";
    docs[1].bill_to = {"Acme", true};
    // docs is moved in and destroyed at the end of the block, so the render after it checks that
    // the value keeps the records itself.
    list = RecordsValue(std::move(docs));
  }
  Map data;
  data.Set("Documents", list);
  auto r = testing::Render(
      "{{range .Documents}}{{.ID}}:{{.Type}}:{{.BillTo.String}}{{if eq .Type \"quote\"}}!{{end}} "
      "{{end}}{{len .Documents}}",
      Value(std::move(data)));
  EXPECT_EQ(r.error, "");
  // The first document's BillTo is unset and prints as empty text. eq compares Type with a plain
  // string, so only the quote gets the mark.
  EXPECT_EQ(r.out, "1:quote:! 2:invoice:Acme 2");
}

}  // namespace
}  // namespace kez::templates

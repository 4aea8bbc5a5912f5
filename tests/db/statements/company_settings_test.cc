// The settings' statements: defaults until something is saved, a save read
// back whole, and a save that fails part-way keeping nothing.
#include "db/statements/company_settings.h"

#include <gtest/gtest.h>

#include "db/db_test_fixture.h"

namespace kez::testing {
namespace {

class CompanySettingsTest : public DbTest {
 protected:
  // A new object over the shared pool on each call, so every read sees what the database holds and
  // nothing is cached between calls.
  CompanySettings settings() { return CompanySettings(*pool_); }
};

TEST_F(CompanySettingsTest, ANewDatabaseAnswersTheDefaults) {
  CompanyDetails defaults;
  defaults.gst_rate_hundredths = 1500;
  // With nothing saved, the given defaults come back, so the rate is the 1500 passed in.
  auto [company, err] = settings().LoadCompany(ctx(), defaults);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(company.name, defaults.name);
  EXPECT_EQ(company.gst_rate_hundredths, 1500);
  // The rate alone has no default: it reports NoRows until a save.
  EXPECT_EQ(settings().LoadGstRate(ctx()).error, NoRows());
  auto [relay, relay_err] = settings().LoadRelay(ctx());
  ASSERT_TRUE(relay_err.ok());
  EXPECT_EQ(relay.relay.host, "");
  EXPECT_EQ(relay.sealed_password, "");
  auto [series, series_err] = settings().ListSeries(ctx());
  ASSERT_TRUE(series_err.ok());
  // Five series are listed before anything is saved.
  EXPECT_EQ(series.size(), 5u);
}

TEST_F(CompanySettingsTest, ASaveIsReadBackWholeAndAFailedOneKeepsNothing) {
  CompanyDetails company;
  company.name = "Ørsted Gauges";
  company.abn = "51 824 753 556";
  company.street_address = "1 Main St\nBerri";
  company.bank_bsb = "062-000";
  company.payment_terms_days = 14;
  company.gst_rate_hundredths = 1250;
  StoredMailRelay relay;
  relay.relay.host = "smtp.example.com";
  relay.relay.port = 465;
  relay.relay.security = SmtpSecurity::kTls;
  relay.relay.user = "jo";
  relay.relay.from_address = "office@example.com";
  relay.sealed_password = "c2VhbGVk";
  ASSERT_TRUE(settings().Save(ctx(), company, relay, {{"quote", "RQ-"}}).ok());

  auto [got, err] = settings().LoadCompany(ctx(), {});
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(got.name, company.name);
  EXPECT_EQ(got.street_address, company.street_address);
  EXPECT_EQ(got.bank_bsb, company.bank_bsb);
  EXPECT_EQ(got.payment_terms_days, 14);
  EXPECT_EQ(settings().LoadGstRate(ctx()).value, 1250);
  auto [stored, relay_err] = settings().LoadRelay(ctx());
  ASSERT_TRUE(relay_err.ok());
  EXPECT_EQ(stored.relay.port, 465);
  EXPECT_EQ(stored.relay.security, SmtpSecurity::kTls);
  EXPECT_EQ(stored.relay.user, "jo");
  EXPECT_EQ(stored.sealed_password, "c2VhbGVk");
  // Only the sealed form is stored and read back; the plain password stays empty.
  EXPECT_EQ(stored.relay.password, "");

  // The prefix does not fit its column: the details before it stay as they were.
  CompanyDetails changed = company;
  changed.name = "Changed";
  // The prefix of 100 characters makes the save fail, after the company details in it had already
  // been changed.
  EXPECT_FALSE(settings().Save(ctx(), changed, relay, {{"quote", std::string(100, 'x')}}).ok());
  // Still the first name, not "Changed", so the failed save's company details were undone as well.
  EXPECT_EQ(settings().LoadCompany(ctx(), {}).value.name, company.name);
  auto series = settings().ListSeries(ctx()).value;
  // The quote series keeps the prefix of the successful save, "RQ-".
  for (const SeriesPrefix& s : series) {
    if (s.type == "quote") {
      EXPECT_EQ(s.prefix, "RQ-");
    }
  }
}

}  // namespace
}  // namespace kez::testing

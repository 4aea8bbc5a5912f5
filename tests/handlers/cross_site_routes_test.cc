// The server's own routes against requests that a page of another origin
// made a browser send: the form routes that write on GET as well as POST,
// the PDF route, and the record routes; nothing is written when they are
// refused, and the same requests from this server's pages or from a client
// without browser headers go through.
#include <gtest/gtest.h>

#include "support/live_server.h"

namespace kez {
namespace {

using testing::Fields;
using testing::HttpReply;
using testing::LiveServerTest;

using CrossSiteRoutesTest = LiveServerTest;

TEST_F(CrossSiteRoutesTest, WritesOnlyFromThisServersPages) {
  // The test client sends "Host: localhost", so this server's origin is
  // http://localhost; another port of the same host is same-site.
  const Fields kImage{
      {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "image"}};
  const Fields kSameSiteImage{
      {"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "image"}};
  const Fields kLinkFollowed{
      {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}};
  const Fields kSameSiteLink{
      {"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}};
  const Fields kSameSiteForm{{"Sec-Fetch-Site", "same-site"}, {"Origin", "http://localhost:9090"}};
  const Fields kOtherPortOrigin{{"Origin", "http://localhost:9090"}};
  const Fields kOwnPage{{"Sec-Fetch-Site", "same-origin"}, {"Origin", "http://localhost"}};
  const Fields kOwnOrigin{{"Origin", "http://localhost"}};
  const Fields kTyped{
      {"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}};
  struct Case {
    std::string method, target, form;
    Fields headers;
    bool refused;
  } cases[] = {
      // Form routes that write on GET.
      {"GET", "/countries/add?name=Imageland", "", kImage, true},
      {"GET", "/countries/add?name=Linkland", "", kLinkFollowed, true},
      {"GET", "/countries/add?name=Portland", "", kSameSiteImage, true},
      {"GET", "/countries/add?name=Portlinkland", "", kSameSiteLink, true},
      {"GET", "/countries/add?name=Originland", "", kOtherPortOrigin, true},
      {"GET", "/statuses/add?name=Planted", "", kImage, true},
      {"GET", "/countries/add?name=Ownland", "", kOwnPage, false},
      {"GET", "/countries/add?name=Typedland", "", kTyped, false},
      {"GET", "/countries/add?name=Curlland", "", {}, false},
      // The same routes by POST.
      {"POST", "/countries/add", "name=Formland", kSameSiteForm, true},
      {"POST", "/countries/add", "name=Postportland", kOtherPortOrigin, true},
      {"POST", "/countries/add", "name=Postownland", kOwnOrigin, false},
      {"POST", "/countries/add", "name=Postcurlland", {}, false},
      // A record route that writes on POST only.
      {"POST", "/customers", "name=Planted+Customer", kSameSiteForm, true},
      {"POST", "/customers", "name=Own+Customer", kOwnPage, false},
      // The PDF route: remade from the stored document, so a followed link
      // passes the check (and finds no document 999); an image does not.
      {"GET", "/documents/pdf/999", "", kImage, true},
      {"GET", "/documents/pdf/999", "", kSameSiteImage, true},
      {"GET", "/documents/pdf/999", "", kLinkFollowed, false},
      {"GET", "/documents/pdf/999", "", kSameSiteLink, false},
      // Reading is open to all.
      {"GET", "/api/v1/countries", "", kImage, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.form);
    HttpReply r = c.form.empty() ? Call(c.method, c.target, "", c.headers)
                                 : SendForm(c.method, c.target, c.form, c.headers);
    if (c.refused) {
      EXPECT_EQ(r.status, 403);
      EXPECT_EQ(r.body, "Cross-site request refused\n");
    } else {
      EXPECT_NE(r.status, 403) << r.body;
    }
  }
  EXPECT_EQ(db_->Scalar("SELECT GROUP_CONCAT(name ORDER BY id) FROM countries"),
            "Ownland,Typedland,Curlland,Postownland,Postcurlland");
  EXPECT_EQ(db_->Scalar("SELECT GROUP_CONCAT(name ORDER BY id) FROM customers"), "Own Customer");
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM statuses WHERE name = 'Planted'"), "0");
}

}  // namespace
}  // namespace kez

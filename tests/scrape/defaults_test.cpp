// The limits the program ships with, as the README promises them: the tests
// everywhere else turn them down to finish in seconds, so only this one
// notices when a default changes.
#include <gtest/gtest.h>

#include "http/request.h"
#include "http/transport.h"
#include "scrape/site.h"

namespace vellumara {
namespace {

TEST(ShippedDefaults, AreTheOnesTheReadmePromises) {
  const HttpLimits http;
  EXPECT_EQ(http.connectTimeoutSeconds, 30);
  EXPECT_EQ(http.lowSpeedSeconds, 60);  // under 1 byte/s for 60 s
  EXPECT_EQ(http.totalSeconds, 600);    // 10 minutes
  EXPECT_EQ(http.maxRedirects, 10);
  EXPECT_EQ(http.maxBodyBytes, 64LL << 20);
  EXPECT_EQ(http.caFile, "");  // the system's certificate authorities
  EXPECT_EQ(internal::kMaxHeaderBytes, std::size_t{1} << 20);

  const SiteSettings site;
  EXPECT_EQ(site.pageTries, 3);
  EXPECT_EQ(site.firstRetryPauseMs, 1000);  // 1 s, then 2 s
  EXPECT_EQ(site.maxRetryAfterSeconds, 10);
  EXPECT_EQ(site.maxFailuresInARow, 10);
  EXPECT_EQ(site.outputDirectory, "");  // next to the program
  EXPECT_FALSE(site.pause);             // a real sleep
  EXPECT_EQ(site.limits.connectTimeoutSeconds, http.connectTimeoutSeconds);
  EXPECT_EQ(site.limits.lowSpeedSeconds, http.lowSpeedSeconds);
  EXPECT_EQ(site.limits.totalSeconds, http.totalSeconds);
  EXPECT_EQ(site.limits.maxRedirects, http.maxRedirects);
  EXPECT_EQ(site.limits.maxBodyBytes, http.maxBodyBytes);
  EXPECT_EQ(site.searchEndpoint, SearchEndpoint);
  EXPECT_EQ(site.siteBase, SiteBase);
}

}  // namespace
}  // namespace vellumara

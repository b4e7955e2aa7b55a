// Cookies live as long as the process: a lasting cookie one run of the
// program receives never reaches the server in the next run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/host.h"
#include "support/loopback_server.h"

namespace vellumara {
namespace {

// ExpiresYearsAhead: an Expires date five years from today, as servers write
// it ("Thu, 01 Jan 2031 00:00:00 GMT").
std::string ExpiresYearsAhead() {
  using namespace std::chrono;
  const year_month_day today{floor<days>(system_clock::now())};
  const year_month_day ahead{today.year() + years(5), January, 1d};
  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return std::string(kWeekdays[weekday(sys_days(ahead)).c_encoding()]) + ", 01 Jan " +
         std::to_string(static_cast<int>(ahead.year())) + " 00:00:00 GMT";
}

TEST(CookieRunsTest, NoCookieCrossesFromOneRunToTheNext) {
  const std::string setCookie = "persist=abc; Expires=" + ExpiresYearsAhead() + "; Path=/";
  test::LoopbackServer server;
  server.Routes().Get("/set", [&setCookie](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", setCookie);
    res.set_content("set", "text/plain");
  });
  server.Routes().Get("/echo", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("echo", "text/plain");
  });
  server.Start();

  // within a run the cookie goes back...
  ASSERT_EQ(
      test::RunBesideThis("vellumara_cookie_probe", {server.Url("/set"), server.Url("/echo")}), 0);
  EXPECT_EQ(server.LastRequest().target, "/echo");
  EXPECT_EQ(server.LastRequest().Header("Cookie"), "persist=abc");
  // ...and the next run starts without it
  ASSERT_EQ(test::RunBesideThis("vellumara_cookie_probe", {server.Url("/echo")}), 0);
  EXPECT_EQ(server.LastRequest().target, "/echo");
  EXPECT_EQ(server.LastRequest().HeaderCount("Cookie"), 0) << server.LastRequest().Header("Cookie");
}

}  // namespace
}  // namespace vellumara

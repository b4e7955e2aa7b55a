/*
 * Checks the internal cookie jar through two calls: Keep takes one response's Set-Cookie values
 * for a site at a given time, and CookieLineFor builds the Cookie line for a request to a site at
 * a later time. Every table case starts from a new jar, so no case leaves cookies for the next.
 * CookieDate, the date reader, is checked on its own. Two further tests cover the cap on stored
 * cookies with eviction of the least recently used, and use from four threads at once. Times are
 * built with At, so expiry depends only on the numbers the cases give, never on the wall clock.
 */
#include "http/cookie_jar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellumara {
namespace {

using internal::CookieClock;
using internal::CookieDate;
using internal::CookieJar;
using internal::CookieSite;

// 2024-03-01 00:00:00 UTC
constexpr long long kNow = 1709251200;

// A clock point `seconds` after the clock's epoch; every time these tests pass to the jar comes
// from here, so kNow plus a case's offset is exact.
CookieClock::time_point At(long long seconds) {
  return CookieClock::time_point(std::chrono::seconds(seconds));
}

// The third member marks the exchange as secure, which decides whether a Secure cookie is taken in
// at all and whether it is sent back.
CookieSite Http(const char* host, const char* path) { return {host, path, false}; }
CookieSite Https(const char* host, const char* path) { return {host, path, true}; }

// One response's Set-Cookie values taken in at kNow, then the cookie line of
// one request, `later` seconds after.
struct JarCase {
  // Shown by SCOPED_TRACE, so a failing row can be found in the table.
  const char* name;
  CookieSite from;
  // Taken in order by one Keep call, so a later value with the same name, domain and path replaces
  // an earlier one.
  std::vector<Text> setCookies;
  CookieSite to;
  // The exact Cookie line expected, its order included; empty when no cookie may be sent.
  Text line;
  // Left at 0, the request comes at the instant the cookies were kept. With Max-Age=60 an offset
  // of 59 still sends the cookie and 60 does not, so a cookie counts as run out once the request
  // time reaches its expiry.
  long long later = 0;
};

// With the one-letter name, "a=" plus these 4095 bytes is 4096 bytes of name and value, which the
// cases expect to be kept; "ab=" makes 4097, which they expect to be refused.
const std::string kLongValue(4095, 'v');

TEST(CookieJarTest, KeepsAndSendsByTheRulesOfTheWeb) {
  const JarCase cases[] = {
      // hosts and domains
      {"back to its host", Http("site.example", "/"), {"a=1"}, Http("site.example", "/"), "a=1"},
      {"host in any letter case",
       Http("Site.Example", "/"),
       {"a=1"},
       Http("site.EXAMPLE", "/x"),
       "a=1"},
      {"host-only: not to a subdomain",
       Http("site.example", "/"),
       {"a=1"},
       Http("www.site.example", "/"),
       ""},
      {"host-only: not to the parent",
       Http("www.site.example", "/"),
       {"a=1"},
       Http("site.example", "/"),
       ""},
      {"Domain reaches its subdomains",
       Http("www.site.example", "/"),
       {"a=1; Domain=site.example"},
       Http("book.site.example", "/"),
       "a=1"},
      {"Domain with a dot, in capitals",
       Http("www.site.example", "/"),
       {"a=1; domain=.SITE.Example"},
       Http("site.example", "/"),
       "a=1"},
      {"Domain of the host itself",
       Http("site.example", "/"),
       {"a=1; Domain=site.example"},
       Http("www.site.example", "/"),
       "a=1"},
      // a Domain the host is not in refuses the cookie, host-only too
      {"Domain of another site",
       Http("site.example", "/"),
       {"a=1; Domain=other.example"},
       Http("other.example", "/"),
       ""},
      {"Domain only ends alike",
       Http("badsite.example", "/"),
       {"a=1; Domain=site.example"},
       Http("badsite.example", "/"),
       ""},
      {"Domain of a subdomain",
       Http("site.example", "/"),
       {"a=1; Domain=www.site.example"},
       Http("www.site.example", "/"),
       ""},
      {"Domain of a top-level domain",
       Http("site.example", "/"),
       {"a=1; Domain=example"},
       Http("site.example", "/"),
       ""},
      {"an address has no parent domain",
       Http("127.0.0.1", "/"),
       {"a=1; Domain=0.0.1"},
       Http("127.0.0.1", "/"),
       ""},
      {"an address as its own Domain",
       Http("127.0.0.1", "/"),
       {"a=1; Domain=127.0.0.1"},
       Http("127.0.0.1", "/"),
       "a=1"},

      // paths: the default is the folder of the request's path
      {"default path serves its folder",
       Http("site.example", "/cookies/set"),
       {"b=2"},
       Http("site.example", "/cookies/echo"),
       "b=2"},
      {"default path, not beside it",
       Http("site.example", "/cookies/set"),
       {"b=2"},
       Http("site.example", "/other"),
       ""},
      {"default path at the top is /",
       Http("site.example", "/set"),
       {"b=2"},
       Http("site.example", "/x/y"),
       "b=2"},
      {"query left out of the default path",
       Http("site.example", "/a/b?next=/c/d"),
       {"b=2"},
       Http("site.example", "/a/z"),
       "b=2"},
      {"Path serves what lies inside",
       Http("site.example", "/"),
       {"a=1; Path=/a"},
       Http("site.example", "/a/b?x=1"),
       "a=1"},
      {"Path ends at a slash only",
       Http("site.example", "/"),
       {"a=1; Path=/a"},
       Http("site.example", "/ab"),
       ""},
      {"Path with a slash, not its bare folder",
       Http("site.example", "/"),
       {"a=1; Path=/a/"},
       Http("site.example", "/a"),
       ""},
      {"Path without a slash: the default",
       Http("site.example", "/x/y"),
       {"a=1; Path=z"},
       Http("site.example", "/x/q"),
       "a=1"},

      // expiry
      {"Max-Age within",
       Http("site.example", "/"),
       {"a=1; Max-Age=60"},
       Http("site.example", "/"),
       "a=1",
       59},
      {"Max-Age run out",
       Http("site.example", "/"),
       {"a=1; Max-Age=60"},
       Http("site.example", "/"),
       "",
       60},
      {"Max-Age wins over a past Expires",
       Http("site.example", "/"),
       {"a=1; Expires=Thu, 01 Jan 1970 00:00:01 GMT; Max-Age=60"},
       Http("site.example", "/"),
       "a=1"},
      {"Max-Age 0 wins over a later Expires",
       Http("site.example", "/"),
       {"a=1; Max-Age=0; Expires=Wed, 01 Jan 2031 00:00:00 GMT"},
       Http("site.example", "/"),
       ""},
      {"Expires ahead",
       Http("site.example", "/"),
       {"a=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT"},
       Http("site.example", "/"),
       "a=1",
       86400},
      {"Expires passed",
       Http("site.example", "/"),
       {"a=1; Expires=Fri, 01 Mar 2024 00:01:00 GMT"},
       Http("site.example", "/"),
       "",
       60},
      {"a past date deletes",
       Http("site.example", "/"),
       {"a=1", "b=2", "a=x; Expires=Thu, 01 Jan 1970 00:00:01 GMT"},
       Http("site.example", "/"),
       "b=2"},
      {"a negative Max-Age deletes",
       Http("site.example", "/"),
       {"a=1", "a=; Max-Age=-1"},
       Http("site.example", "/"),
       ""},
      {"deleting needs the same path",
       Http("site.example", "/"),
       {"a=1; Path=/", "a=; Path=/x; Max-Age=0"},
       Http("site.example", "/x"),
       "a=1"},
      {"a bad Max-Age is ignored",
       Http("site.example", "/"),
       {"a=1; Max-Age=1x"},
       Http("site.example", "/"),
       "a=1",
       86400},
      {"a bad Expires is ignored",
       Http("site.example", "/"),
       {"a=1; Expires=never"},
       Http("site.example", "/"),
       "a=1",
       86400},

      // Secure
      {"Secure over https",
       Https("site.example", "/"),
       {"a=1; Secure"},
       Https("site.example", "/"),
       "a=1"},
      {"Secure not over http",
       Https("site.example", "/"),
       {"a=1; Secure"},
       Http("site.example", "/"),
       ""},
      {"Secure from http refused",
       Http("site.example", "/"),
       {"a=1; Secure"},
       Https("site.example", "/"),
       ""},
      {"plain cookies over https too",
       Http("site.example", "/"),
       {"a=1"},
       Https("site.example", "/"),
       "a=1"},

      // replacing, and the order of the line
      {"same name, domain and path replaced",
       Http("site.example", "/"),
       {"a=1", "a=2"},
       Http("site.example", "/"),
       "a=2"},
      {"a replacement keeps its place",
       Http("site.example", "/"),
       {"a=1", "b=2", "a=3"},
       Http("site.example", "/"),
       "a=3; b=2"},
      {"same name on another path kept apart",
       Http("site.example", "/p/q"),
       {"a=1; Path=/", "a=2; Path=/p"},
       Http("site.example", "/p/x"),
       "a=2; a=1"},
      {"longer paths first, then older",
       Http("site.example", "/"),
       {"x=1; Path=/", "y=2; Path=/p/q", "b=3; Path=/p", "a=4; Path=/p"},
       Http("site.example", "/p/q/r"),
       "y=2; b=3; a=4; x=1"},

      // what is refused or cleaned
      {"blanks around name and value",
       Http("site.example", "/"),
       {" a = 1 ;Path=/"},
       Http("site.example", "/"),
       "a=1"},
      {"attribute names in any case",
       Http("site.example", "/x/y"),
       {"a=1; PATH=/; MAX-AGE=5"},
       Http("site.example", "/"),
       "a=1",
       4},
      {"attribute names in any case, run out",
       Http("site.example", "/x/y"),
       {"a=1; PATH=/; MAX-AGE=5"},
       Http("site.example", "/"),
       "",
       5},
      {"empty value kept", Http("site.example", "/"), {"a="}, Http("site.example", "/"), "a="},
      {"no equals sign", Http("site.example", "/"), {"a"}, Http("site.example", "/"), ""},
      {"no name", Http("site.example", "/"), {"=1"}, Http("site.example", "/"), ""},
      {"a control byte",
       Http("site.example", "/"),
       {"a=1\x01", "b\x7f=2"},
       Http("site.example", "/"),
       ""},
      {"name and value at the cap",
       Http("site.example", "/"),
       {"a=" + kLongValue},
       Http("site.example", "/"),
       "a=" + kLongValue},
      {"name and value over the cap",
       Http("site.example", "/"),
       {"ab=" + kLongValue},
       Http("site.example", "/"),
       ""},
  };
  // A new jar for each case, so cookies from one row can never show up in another row's line.
  for (const JarCase& c : cases) {
    SCOPED_TRACE(c.name);
    CookieJar jar;
    // All values of the case are taken in at kNow, in their table order.
    jar.Keep(c.from, c.setCookies, At(kNow));
    // Asked `later` seconds after they were kept, so the expiry rows see the clock move forward
    // and the others ask at the same instant.
    EXPECT_EQ(jar.CookieLineFor(c.to, At(kNow + c.later)), c.line);
  }
}

TEST(CookieJarTest, ReadsCookieDatesLeniently) {
  constexpr long long k20210609 = 1623233894;  // 2021-06-09 10:18:14 UTC
  struct Case {
    const char* name;
    const char* date;
    // Seconds since the clock's epoch, or nullopt for a date that must be refused. For example,
    // 1:2:3 lies 33371 seconds before 10:18:14 (9 h 16 min 11 s), and the leap day is 86400
    // seconds before kNow.
    std::optional<long long> seconds;
  } const cases[] = {
      {"usual form", "Wed, 09 Jun 2021 10:18:14 GMT", k20210609},
      {"dashes, two-digit year", "Wednesday, 09-Jun-21 10:18:14 GMT", k20210609},
      {"C library form", "Wed Jun  9 10:18:14 2021", k20210609},
      {"month in capitals, no weekday", "9 JUNE 2021 10:18:14", k20210609},
      {"one-digit time fields", "Wed, 09 Jun 2021 1:2:3 GMT", k20210609 - 33371},
      {"70 is 1970", "Thu, 01 Jan 70 00:00:01 GMT", 1},
      {"leap day", "29 Feb 2024 00:00:00", kNow - 86400},
      {"the first year", "01 Jan 1601 00:00:00", -11644473600LL},
      {"no time", "Wed, 09 Jun 2021 GMT", std::nullopt},
      {"no month", "Wed, 09 2021 10:18:14 GMT", std::nullopt},
      {"no year", "Wed, 09 Jun 10:18:14 GMT", std::nullopt},
      {"31st of June", "31 Jun 2021 10:18:14", std::nullopt},
      {"29th of February, not a leap year", "29 Feb 2023 10:18:14", std::nullopt},
      {"hour 24", "09 Jun 2021 24:00:00", std::nullopt},
      {"before 1601", "31 Dec 1600 23:59:59", std::nullopt},
      {"three-digit day", "009 Jun 2021 10:18:14", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing against nullopt checks that a bad date is refused rather than read as some time.
    EXPECT_EQ(CookieDate(c.date), c.seconds);
  }
}

// Fills the jar to exactly its cap, then adds one more cookie and checks which stored cookie was
// dropped.
TEST(CookieJarTest, LeastRecentlyUsedGoPastTheCap) {
  CookieJar jar;
  const CookieSite site = Http("site.example", "/");
  std::vector<Text> flood;
  // Each cookie gets its own path /p<i>, so none replaces another, and a request to /p<i> matches
  // only c<i> plus any cookie kept for "/".
  for (std::size_t i = 0; i < internal::kMaxCookies; ++i) {
    flood.push_back("c" + std::to_string(i) + "=1; Path=/p" + std::to_string(i));
  }
  jar.Keep(site, flood, At(kNow));
  // At the cap and not past it, nothing has been dropped yet.
  EXPECT_EQ(jar.Count(), internal::kMaxCookies);
  // c0 is used once more, so c1 is now the one unused the longest
  EXPECT_EQ(jar.CookieLineFor(Http("site.example", "/p0"), At(kNow)), "c0=1");
  // Every call here happens at kNow, so the times tie. The test expects recency to follow the
  // order of use: c1 goes, not c0, which was made earlier but has just been sent.
  jar.Keep(site, {"new=1"}, At(kNow));
  EXPECT_EQ(jar.Count(), internal::kMaxCookies);
  // new=1 names no path, and its default from "/" is "/", so it reaches /p0. Its shorter path puts
  // it after c0.
  EXPECT_EQ(jar.CookieLineFor(Http("site.example", "/p0"), At(kNow)), "c0=1; new=1");
  // c1 was dropped, so only the new cookie matches /p1.
  EXPECT_EQ(jar.CookieLineFor(Http("site.example", "/p1"), At(kNow)), "new=1");
  // Only the single least recently used cookie goes; c2 stays.
  EXPECT_EQ(jar.CookieLineFor(Http("site.example", "/p2"), At(kNow)), "c2=1; new=1");
}

// Four threads replace and read the same jar at once; the checks hold only if each Keep and each
// CookieLineFor sees the jar whole.
TEST(CookieJarTest, ServesThreadsAtOnce) {
  CookieJar jar;
  // made first, so that the line's order (by creation) is known
  jar.Keep(Http("site.example", "/"), {"t0=0", "t1=0", "t2=0", "t3=0"}, At(kNow));
  std::vector<std::thread> threads;
  // Each thread writes only its own cookie, t<t>, 500 times, reading the line back after each
  // write.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&jar, t] {
      const CookieSite site = Http("site.example", "/");
      const Text name = "t" + std::to_string(t);
      for (int i = 0; i < 500; ++i) {
        jar.Keep(site, {name + "=" + std::to_string(i)}, At(kNow));
        // Other threads only replace their own cookies and never delete one, so this thread's name
        // must be in every line it reads.
        EXPECT_NE(jar.CookieLineFor(site, At(kNow)).find(name + "="), std::string::npos);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // A replacement keeps its place, so the order is still the order of creation, and each cookie
  // holds its thread's last value, 499.
  EXPECT_EQ(jar.CookieLineFor(Http("site.example", "/"), At(kNow)),
            "t0=499; t1=499; t2=499; t3=499");
}

}  // namespace
}  // namespace vellumara

// Random Set-Cookie values for the process's cookie store: whatever a server
// sends, the Cookie line the store writes can never carry a byte that would
// end the header line or start another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "http/cookie_jar.h"

namespace vellumara {
namespace {

using fuzz::Args;
using fuzz::FuzzRun;
using fuzz::Rng;
using internal::CookieClock;
using internal::CookieJar;
using internal::CookieSite;

const fuzz::Pieces kSetCookiePieces{
    {6, "", 'a', 'c'},
    {3, "", '0', '9'},
    {3, "="},
    {3, "; "},
    {2, " "},
    {1, "\t"},
    {2, "", 0x01, 0x1F},  // no NUL: the header block has none
    {1, "\x7f"},
    {1, "", 0x80, 0xFF},
    {1, "\r\n"},
    {2, "Path=/a"},
    {1, "Path=/"},
    {1, "Domain=site.example"},
    {1, "Domain=.example"},
    {1, "Domain=a.site.example"},
    {2, "Max-Age="},
    {1, "-"},
    {2, "Expires=Wed, 09 Jun 2021 10:18:14 GMT"},
    {1, "Expires="},
    {1, "Secure"},
};

// Most often a cookie that starts well, so that the attributes and what
// follows them decide.
Text SetCookie(Rng& rng) {
  static const char* const kStarts[] = {"a=", "b=1", "sid=x"};
  const Text start = rng.Chance(70) ? kStarts[rng.Range(0, 2)] : "";
  return start + kSetCookiePieces.Text(rng, 60);
}

CookieSite RandomSite(Rng& rng) {
  static const char* const kHosts[] = {"site.example", "a.site.example", "127.0.0.1",
                                       "other.example"};
  static const char* const kPaths[] = {"/", "/a", "/a/b", "/a/b?c=/d", "", "/ab"};
  return {kHosts[rng.Range(0, 3)], kPaths[rng.Range(0, 5)], rng.Chance(30)};
}

bool SafeInAHeader(const Text& line) {
  return std::none_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

TEST(CookieJarFuzz, CookieLinesStayOneHeaderLine) {
  FuzzRun run("cookie store", 0xc00c'0003ULL, 20000);
  const auto now = CookieClock::time_point(std::chrono::seconds(1709251200));
  long i = 0;
  long lines = 0;  // inputs whose request carried cookies
  for (; run.More(i); ++i) {
    Rng rng = run.InputRng(i);
    CookieJar jar;
    std::vector<Text> setCookies;
    const int n = rng.Range(0, 5);
    for (int k = 0; k < n; ++k) setCookies.push_back(SetCookie(rng));
    const CookieSite from = RandomSite(rng);
    const CookieSite to = rng.Chance(50) ? from : RandomSite(rng);
    jar.Keep(from, setCookies, now);
    const Text line = jar.CookieLineFor(to, now + std::chrono::seconds(rng.Range(0, 100)));
    auto args = [&] {
      return Args()
          .Add("setCookies", setCookies)
          .Add("from", from.host + from.path)
          .Add("to", to.host + to.path)
          .Add("line", line)
          .str();
    };
    if (!line.empty()) ++lines;
    run.Expect(SafeInAHeader(line), i, "a control byte in the cookie line", args);
    run.Expect(jar.Count() <= setCookies.size(), i, "more cookies than values", args);
    run.Expect(!line.starts_with(";") && !line.ends_with(" "), i, "a stray separator", args);
  }
  run.Finish(i);
  // inputs that store nothing would test nothing
  EXPECT_GT(lines, i / 10);
}

}  // namespace
}  // namespace vellumara

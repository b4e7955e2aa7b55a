// Where links cut from pages lead, and which of them the program follows.
#include "scrape/links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vellumara {
namespace {

TEST(PageLink, OnlyPagesOfTheSite) {
  const std::string page = "http://a.example/b/c.html";
  const std::string base = "http://a.example";
  struct Case {
    const char* link;
    std::optional<Text> resolved;  // kResolve, a site file's site
    std::optional<Text> path;      // kSitePaths, the built-in site
  } cases[] = {
      {"/x", "http://a.example/x", "http://a.example/x"},
      {"x.html", "http://a.example/b/x.html", std::nullopt},
      {"../x", "http://a.example/x", std::nullopt},
      {"?p=2", "http://a.example/b/c.html?p=2", std::nullopt},
      {"//a.example/x", "http://a.example/x", std::nullopt},
      {"HTTPS://A.EXAMPLE/y", "HTTPS://A.EXAMPLE/y", std::nullopt},
      // elsewhere: never followed
      {"http://b.example/x", std::nullopt, std::nullopt},
      {"//b.example/x", std::nullopt, std::nullopt},
      {"http://a.example.b.example/x", std::nullopt, std::nullopt},
      {"javascript:alert(1)", std::nullopt, std::nullopt},
      {"mailto:x@a.example", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      // put after the base, these would run on into the host
      {"@b.example/x", "http://a.example/b/@b.example/x", std::nullopt},
      {".b.example/x", "http://a.example/b/.b.example/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(PageLink(c.link, page, base, LinkRule::kResolve), c.resolved);
    EXPECT_EQ(PageLink(c.link, page, base, LinkRule::kSitePaths), c.path);
  }
}

TEST(BookLink, MayAlsoBeOnTheSearchServicesHost) {
  const std::string search = "http://s.example/cse/search?q=x";
  const std::string base = "http://a.example";
  EXPECT_EQ(BookLink("http://s.example/book/1", search, base, LinkRule::kResolve),
            "http://s.example/book/1");
  EXPECT_EQ(BookLink("book/1", search, base, LinkRule::kResolve), "http://s.example/cse/book/1");
  EXPECT_EQ(BookLink("/book/1", search, base, LinkRule::kResolve), "http://a.example/book/1");
  EXPECT_EQ(BookLink("http://c.example/book/1", search, base, LinkRule::kResolve), std::nullopt);
  // the built-in site takes what its search service gives
  EXPECT_EQ(BookLink("http://c.example/book/1", search, base, LinkRule::kSitePaths),
            "http://c.example/book/1");
}

}  // namespace
}  // namespace vellumara

/*
 * Checks the cookie text helpers. MergeCookies takes an older and a newer "; "-separated cookie
 * text, returns the merge and writes it back into the older variable; small helpers find names,
 * drop duplicate items and find list positions. Each table row gives the expected result and both
 * variables after the call.
 */
#include "http/cookies.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumara {
namespace {

struct MergeCase {
  const char* name;
  std::string oldBefore;
  std::string newBefore;
  std::string result;  // also what oldCookies holds afterwards
  // The newer text after the call: the rows show its "; " separators closed up to ";", its items
  // otherwise left as they were.
  std::string newAfter;
};

// In the first row the new items come first, with "deleted" ones dropped: b=20 replaces b=2,
// c=deleted removes c, d=4 is added, then a=1 is kept at the end.
TEST(CookiesTest, MergeCookies) {
  const MergeCase cases[] = {
      {"new replace old, deleted dropped", "a=1; b=2; c=3", "b=20; c=deleted; d=4",
       "b=20; d=4; a=1", "b=20;c=deleted;d=4"},
      // of two earlier items with one name only the first survives
      {"earlier duplicate name", "a=1; a=2", "", "a=1", ""},
      {"exact duplicate", "", "x=1; x=1", "x=1", "x=1;x=1"},
      {"same name, different items", "", "x=1; x=2", "x=1; x=2", "x=1;x=2"},
      {"earlier deleted item", "a=deleted; b=2", "", "b=2", ""},
      {"deleted is exact case", "a=DELETED", "", "a=DELETED", ""},
      {"spaces in values are lost", "a=hello world", "", "a=helloworld", ""},
      {"ideographic space removed",
       "a=1;\xa1\xa1"
       "b=2",
       "", "a=1; b=2", ""},
      {"both empty", "", "", "", ""},
      // attributes are not understood: they merge like cookies
      {"attributes as cookies", "a=1; path=/", "b=2; path=/x", "b=2; path=/x; a=1", "b=2;path=/x"},
      {"empty items", ";a=1;;", "", "; a=1", ""},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Text oldCookies = c.oldBefore;
    Text newCookies = c.newBefore;
    const Text result = MergeCookies(oldCookies, newCookies);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(oldCookies, c.result);
    EXPECT_EQ(newCookies, c.newAfter);
  }
}

// The same variable as both arguments yields the text unchanged, with no item doubled.
TEST(CookiesTest, MergeIntoOneVariable) {
  Text both = "a=1; b=2";
  EXPECT_EQ(MergeCookies(both, both), "a=1; b=2");
  EXPECT_EQ(both, "a=1; b=2");
}

// The name is the text before the first "=", with blanks trimmed; without "=" it is the whole
// trimmed text.
TEST(CookiesTest, CookieName) {
  EXPECT_EQ(CookieName(" sid =a=b"), "sid");
  EXPECT_EQ(CookieName(" secure "), "secure");
  EXPECT_EQ(CookieName("=1"), "");
  EXPECT_EQ(CookieName(""), "");
}

// Names match in exact case only; a value such as "1" is never taken for a name.
TEST(CookiesTest, CookieNamePresent) {
  const TextList list{"a=1", " b =2", "flag"};
  EXPECT_TRUE(CookieNamePresent(list, "b"));
  EXPECT_TRUE(CookieNamePresent(list, "flag"));
  EXPECT_FALSE(CookieNamePresent(list, "B"));
  EXPECT_FALSE(CookieNamePresent(list, "1"));
  EXPECT_FALSE(CookieNamePresent(TextList{}, ""));
}

// The first occurrence of each item keeps its place.
TEST(CookiesTest, RemoveDuplicateItems) {
  EXPECT_EQ(RemoveDuplicateItems("p,q,p,r", ","), "p,q,r");
  EXPECT_EQ(RemoveDuplicateItems("", ","), "");
  EXPECT_EQ(RemoveDuplicateItems("p; q; p", "; "), "p; q");
  // a trailing separator goes; an empty piece is an item like any other
  EXPECT_EQ(RemoveDuplicateItems("p,,q,,p,", ","), "p,,q");
}

// The position counts from 1 and is that of the first exact-case match; -1 when none matches, and
// an empty item matches an empty key.
TEST(CookiesTest, IndexInList) {
  EXPECT_EQ(IndexInList(TextList{}, "q"), -1);
  EXPECT_EQ(IndexInList(TextList{"p", "q", "q"}, "q"), 2);
  EXPECT_EQ(IndexInList(TextList{"p", "q"}, "Q"), -1);
  EXPECT_EQ(IndexInList(TextList{"p", ""}, ""), 2);
}

}  // namespace
}  // namespace vellumara

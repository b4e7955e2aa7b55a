/*
 * Checks the marker helpers on byte text. TextBetween takes one span between a start and an end
 * marker. ExtractAllBetween collects every span into a TextList, shaped by ExtractOptions.
 * ReplacePairs applies find-and-replace pairs in sequence, and HeaderValue reads a header line
 * past its colon. Most tests run a table of cases under SCOPED_TRACE, so a failure names its case.
 * The ExtractAllBetween tests also count event-pump calls through a pump installed in SetUp and
 * cleared in TearDown, so the count shows how often the collection loop yields.
 */
#include "text/markers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/events.h"
#include "text/printers.h"

namespace vellumara {
namespace {

using std::nullopt;

// "#引号" in GBK
const std::string kQuoteToken = "#\xd2\xfd\xba\xc5";

// --- TextBetween -------------------------------------------------------------------

TEST(TextBetween, Table) {
  // Holds one TextBetween call; startPos and ignoreCase stay nullopt where a case checks the
  // defaults.
  struct Case {
    const char* name;
    std::string text, start, end;
    std::optional<int> startPos;
    std::optional<bool> ignoreCase;
    std::string expected;
  };
  // startPos is 1-based: 2 begins past the "<" of the first "<a>" at byte 1, so the first start
  // marker found is the second one. A negative startPos searches from the beginning.
  const Case cases[] = {
      {"both markers", "<p><a>x y</a></p>", "<a>", "</a>", nullopt, nullopt, "x y"},
      {"first end marker after the start", "<a>x</a>y</a>", "<a>", "</a>", nullopt, nullopt, "x"},
      {"end directly after start", "<a></a>", "<a>", "</a>", nullopt, nullopt, ""},
      {"no end marker after the start", "</a><a>x", "<a>", "</a>", nullopt, nullopt, ""},
      {"no start marker", "x</a>", "<a>", "</a>", nullopt, nullopt, ""},
      {"start marker at the very end", "x<a>", "<a>", "</a>", nullopt, nullopt, ""},
      {"empty text", "", "<a>", "</a>", nullopt, nullopt, ""},
      {"same marker both sides", "'path'>", "'", "'", nullopt, nullopt, "path"},
      // the quote token stands for a double quote, in both markers
      {"quote token", "<a href=\"/b/1/\">", "href=" + kQuoteToken, kQuoteToken + ">", nullopt,
       nullopt, "/b/1/"},
      {"literal quote", "<a href=\"/b/1/\">", "href=\"", "\">", nullopt, nullopt, "/b/1/"},
      {"token is not read in the text", "a" + kQuoteToken + "b\"c\"", "\"", "\"", nullopt, nullopt,
       "c"},
      // exact case unless asked otherwise
      {"case left out: exact", "<DIV>x</DIV>", "<div>", "</div>", nullopt, nullopt, ""},
      {"ignoreCase false", "<DIV>x</DIV>", "<div>", "</div>", nullopt, false, ""},
      {"ignoreCase true", "<DIV>x</DIV>", "<div>", "</div>", nullopt, true, "x"},
      {"ignoreCase covers the end marker", "<div>x</DIV>", "<div>", "</div>", nullopt, true, "x"},
      // where the start search begins
      {"startPos skips the first", "<a>1</a><a>2</a>", "<a>", "</a>", 2, nullopt, "2"},
      {"startPos 0", "<a>1</a>", "<a>", "</a>", 0, nullopt, "1"},
      {"startPos negative", "<a>1</a>", "<a>", "</a>", -4, nullopt, "1"},
      {"double-byte text kept whole", "<t>\xd5\xc2\xbd\xda</t>", "<t>", "</t>", nullopt, nullopt,
       "\xd5\xc2\xbd\xda"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.startPos, c.ignoreCase), c.expected);
  }
}

// --- ExtractAllBetween -------------------------------------------------------------

// Counts the PumpEvents calls made while a test runs.
class ExtractAllBetweenTest : public ::testing::Test {
 protected:
  // Each pump call only bumps the counter, and onEventThread reports true for the calling thread.
  void SetUp() override {
    InstallEventPump({.pump = [this] { ++pumps; }, .onEventThread = [] { return true; }});
  }
  // Installing an empty pump undoes SetUp, so no later code calls a lambda that captured this
  // destroyed fixture.
  void TearDown() override { InstallEventPump({}); }

  // Zeroed again by tests that run several cases in one fixture, since SetUp runs only once per
  // test.
  int pumps = 0;
};

TEST_F(ExtractAllBetweenTest, NoStartMarkerEmptiesTheListAndPumpsNothing) {
  TextList list{"old", "items"};
  // The list arrives holding two stale items. A call that finds no start marker still clears it,
  // returns the count of items stored, and never pumps.
  EXPECT_EQ(ExtractAllBetween("no markers here", "<li>", "</li>", list), 0);
  EXPECT_EQ(list, TextList());
  EXPECT_EQ(pumps, 0);
}

TEST_F(ExtractAllBetweenTest, StartWithoutEndStopsAndKeepsWhatWasStored) {
  TextList list{"old"};
  EXPECT_EQ(ExtractAllBetween("<li>a</li><li>b", "<li>", "</li>", list), 1);
  EXPECT_EQ(list, TextList({"a"}));
  // Three pumps go with each pair found. "a" is one pair. "<li>b" has a start marker but no end
  // after it, so that step adds no pump and "a" stays stored.
  EXPECT_EQ(pumps, 3);
}

TEST_F(ExtractAllBetweenTest, EachClosingQuoteOpensTheNextItem) {
  TextList list;
  // With the same marker on both sides, the closing quote of one item is searched again as the
  // start of the next. So "'a'b'c'" yields a, b and c rather than a and c, and three pairs give
  // nine pumps.
  EXPECT_EQ(ExtractAllBetween("'a'b'c'", "'", "'", list), 3);
  EXPECT_EQ(list, TextList({"a", "b", "c"}));
  EXPECT_EQ(pumps, 9);
}

TEST_F(ExtractAllBetweenTest, ItemsAreTrimmedAndEmptyOnesSkipped) {
  TextList list;
  const std::string ideo = "\xa1\xa1";
  // The middle item holds only an ASCII space, an ideographic space and another space, so it trims
  // to nothing and is skipped. The third item loses its leading ideographic space. All three pairs
  // pump, stored or not, giving 9.
  EXPECT_EQ(
      ExtractAllBetween("<i> a </i><i> " + ideo + " </i><i>" + ideo + "b</i>", "<i>", "</i>", list),
      2);
  EXPECT_EQ(list, TextList({"a", "b"}));
  EXPECT_EQ(pumps, 9);
}

TEST_F(ExtractAllBetweenTest, AfterAnEmptyItemTheSearchResumesJustAfterItsStartMarker) {
  // Start " " and end "|": the first item "  " trims to nothing; the next
  // search starts at byte 2, a space, and finds a second (empty) pair before
  // the end marker just used.
  TextList list;
  EXPECT_EQ(ExtractAllBetween("  |y|", " ", "|", list), 0);
  EXPECT_EQ(pumps, 6);
}

TEST_F(ExtractAllBetweenTest, CaseIgnoredUnlessMatchCase) {
  TextList list;
  EXPECT_EQ(ExtractAllBetween("<LI>a</li><li>b</LI>", "<li>", "</li>", list), 2);
  EXPECT_EQ(list, TextList({"a", "b"}));
  // With matchCase the first "<LI>" is passed over and the "<li>" before "b" is found, but its end
  // is "</LI>", so nothing is stored.
  EXPECT_EQ(ExtractAllBetween("<LI>a</li><li>b</LI>", "<li>", "</li>", list, {.matchCase = true}),
            0);
  EXPECT_EQ(ExtractAllBetween("<LI>a</li><li>b</li>", "<li>", "</li>", list, {.matchCase = true}),
            1);
  // The list that held a and b now holds only b, so each call replaces the list's contents rather
  // than adding to them.
  EXPECT_EQ(list, TextList({"b"}));
}

TEST_F(ExtractAllBetweenTest, PrefixSuffixAndKeptMarkersInOrder) {
  TextList list;
  EXPECT_EQ(
      ExtractAllBetween("<a> x </a><a></a>", "<a>", "</a>", list, {.prefix = "[", .suffix = "]"}),
      2);
  // the empty second item is stored too: prefix and suffix make it non-empty
  EXPECT_EQ(list, TextList({"[x]", "[]"}));

  // Kept markers wrap the item outside the prefix and suffix, and the blank second item still gets
  // them because the prefix and suffix make it non-empty.
  EXPECT_EQ(ExtractAllBetween(
                "<a> x </a><a> </a>", "<a>", "</a>", list,
                {.prefix = "[", .suffix = "]", .keepStartMarker = true, .keepEndMarker = true}),
            2);
  EXPECT_EQ(list, TextList({"<a>[x]</a>", "<a>[]</a>"}));

  // kept markers go only on items that are not empty
  EXPECT_EQ(ExtractAllBetween("<a> </a><a>y</a>", "<a>", "</a>", list,
                              {.keepStartMarker = true, .keepEndMarker = true}),
            1);
  EXPECT_EQ(list, TextList({"<a>y</a>"}));
}

TEST_F(ExtractAllBetweenTest, SuffixAsTheExportUsesIt) {
  TextList list;
  const std::string page =
      "<li><a href='/1.html'>One<span></span></a></li>\r\n"
      "<li><a href='/2.html'>Two<span></span></a></li>";
  // The start marker stops just before the href's opening quote, so each item begins with that
  // quote and the suffix adds a closing one after the link text. The CR LF between the two lines
  // falls outside both items.
  EXPECT_EQ(
      ExtractAllBetween(page, "<li><a href=", "<span></span></a></li>", list, {.suffix = "'"}), 2);
  EXPECT_EQ(list, TextList({"'/1.html'>One'", "'/2.html'>Two'"}));
}

TEST_F(ExtractAllBetweenTest, MaxLengthKeepsOnlyShorterItemsAndPumpsOnceMore) {
  struct Case {
    const char* name;
    int maxLength;
    ExtractOptions extra;
    TextList expected;
    int pumps;
  };
  const std::string page = "<a>abcd</a><a>abcde</a><a> </a><a>x</a>";
  // Four pairs give 12 pumps, and a nonzero maxLength adds the extra pumps written in each case.
  // An item is kept only while shorter than maxLength. With 5, "abcd" (4 bytes) stays and "abcde"
  // (5) goes. With the end marker kept and 6, "abcd</a>" is 8 bytes and goes, while "x</a>" at 5
  // stays.
  const Case cases[] = {
      {"5 keeps 4 bytes, drops 5", 5, {}, {"abcd", "x"}, 4 * 3 + 3},
      {"negative drops everything", -1, {}, {}, 4 * 3 + 3},
      {"0 is no filter", 0, {}, {"abcd", "abcde", "x"}, 4 * 3},
      // the length counts the prefix and the kept markers
      // the empty item becomes "-" and is stored
      {"prefix counts", 5, {.prefix = "-"}, {"-", "-x"}, 4 * 4},
      {"kept marker counts", 6, {.keepEndMarker = true}, {"x</a>"}, 4 * 3 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture counter is shared by every case, so it is zeroed for each one.
    pumps = 0;
    TextList list;
    // maxLength is written onto a copy, so each case's extra options combine with its own limit.
    ExtractOptions options = c.extra;
    options.maxLength = c.maxLength;
    EXPECT_EQ(ExtractAllBetween(page, "<a>", "</a>", list, options), c.expected.Count());
    EXPECT_EQ(list, c.expected);
    EXPECT_EQ(pumps, c.pumps);
  }
}

TEST_F(ExtractAllBetweenTest, StartPos) {
  TextList list;
  // startPos 2 begins past the first "<a>" at byte 1. A negative startPos searches from the
  // beginning, so both items are found.
  EXPECT_EQ(ExtractAllBetween("<a>1</a><a>2</a>", "<a>", "</a>", list, {.startPos = 2}), 1);
  EXPECT_EQ(list, TextList({"2"}));
  EXPECT_EQ(ExtractAllBetween("<a>1</a><a>2</a>", "<a>", "</a>", list, {.startPos = -3}), 2);
}

TEST_F(ExtractAllBetweenTest, MarkersThatWouldRepeatForeverEndTheCollection) {
  struct Case {
    const char* name;
    std::string text, start, end;
    ExtractOptions options;
    TextList expected;
  };
  // An empty marker would match again at the same place forever, so the collection stops after one
  // step. An empty start marker yields only "a", whatever startPos says. An empty end marker
  // leaves an empty item, which is stored only when a prefix or suffix makes it non-empty.
  const Case cases[] = {
      {"empty start marker", "a|b|c", "", "|", {}, {"a"}},
      {"empty start marker, startPos", "a|b|c", "", "|", {.startPos = 3}, {"a"}},
      {"empty end marker with a suffix", "<a>x<a>y", "<a>", "", {.suffix = "'"}, {"'"}},
      {"empty end marker with a prefix", "<a>x<a>y", "<a>", "", {.prefix = "'"}, {"'"}},
      {"empty end marker alone stores nothing", "<a>x<a>y", "<a>", "", {}, {}},
      {"both empty", "abc", "", "", {}, {}},
      {"both empty with a prefix", "abc", "", "", {.prefix = "p"}, {"p"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextList list;
    EXPECT_EQ(ExtractAllBetween(c.text, c.start, c.end, list, c.options), c.expected.Count());
    EXPECT_EQ(list, c.expected);
  }
}

// --- ReplacePairs ------------------------------------------------------------------

TEST(ReplacePairs, BlankLinesCollapseInOnePass) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"\r\n\r\n", "\r\n"},
      {"\r\n\r\n\r\n", "\r\n\r\n"},
      {"\r\n\r\n\r\n\r\n", "\r\n\r\n"},
  };
  // Three CR LF pairs become two: the first two collapse into one, the scan moves past that
  // output, and the third pair is left alone. Four pairs become two.
  for (const auto& c : cases) {
    // Traces the number of CR LF pairs, since the raw text would print as bare line breaks.
    SCOPED_TRACE(c.text.size() / 2);
    EXPECT_EQ(ReplacePairs(c.text, nullopt, nullopt, nullopt, "\r\n\r\n", "\r\n"), c.expected);
  }
}

// A supplied count of 0 changes nothing, a negative count has no limit, and startPos is 1-based,
// with 0 and negatives read as 1. On "-a-", startPos 2 skips the leading dash.
TEST(ReplacePairs, Options) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<int> count, startPos;
    std::optional<bool> matchCase;
    std::string expected;
  };
  // one pair: "-" to "+"
  const Case cases[] = {
      {"count left out: every occurrence", "a-b-c", nullopt, nullopt, nullopt, "a+b+c"},
      {"count 0 supplied: unchanged", "a-b-c", 0, nullopt, nullopt, "a-b-c"},
      {"count 1", "a-b-c", 1, nullopt, nullopt, "a+b-c"},
      {"count negative: no limit", "a-b-c", -1, nullopt, nullopt, "a+b+c"},
      {"startPos 0 as 1", "-a-", nullopt, 0, nullopt, "+a+"},
      {"startPos negative as 1", "-a-", nullopt, -2, nullopt, "+a+"},
      {"startPos skips", "-a-", nullopt, 2, nullopt, "-a+"},
      {"empty text", "", nullopt, nullopt, nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplacePairs(c.text, c.count, c.startPos, c.matchCase, "-", "+"), c.expected);
  }
}

TEST(ReplacePairs, CaseIgnoredUnlessMatchCase) {
  // Case is ignored unless matchCase is true, so nullopt and false behave alike.
  EXPECT_EQ(ReplacePairs("a&NBSP;b", nullopt, nullopt, nullopt, "&nbsp;", " "), "a b");
  EXPECT_EQ(ReplacePairs("a&NBSP;b", nullopt, nullopt, true, "&nbsp;", " "), "a&NBSP;b");
  EXPECT_EQ(ReplacePairs("a&NBSP;b", nullopt, nullopt, false, "&nbsp;", " "), "a b");
}

TEST(ReplacePairs, PairsApplyInOrderAndNeverSeeTheirOwnOutput) {
  // a later pair sees what earlier pairs made
  EXPECT_EQ(ReplacePairs("a", nullopt, nullopt, nullopt, "a", "b", "b", "c"), "c");
  // a pair does not rescan its own replacement
  EXPECT_EQ(ReplacePairs("ab", nullopt, nullopt, nullopt, "a", "aa", "b", "bb"), "aabb");
  // an empty find changes nothing; an empty replacement removes
  EXPECT_EQ(ReplacePairs("a-b", nullopt, nullopt, nullopt, "", "x", "-", ""), "ab");
  // count applies to every step
  EXPECT_EQ(ReplacePairs("a-a-b-b", 1, nullopt, nullopt, "a", "x", "b", "y"), "x-a-y-b");
  // all five pairs are used
  EXPECT_EQ(ReplacePairs("12345", nullopt, nullopt, nullopt, "1", "a", "2", "b", "3", "c", "4", "d",
                         "5", "e"),
            "abcde");
}

TEST(ReplacePairs, ChapterCleaning) {
  const std::string text = "&nbsp;&nbsp;&nbsp;&nbsp;One.<br /><br />&nbsp;&nbsp;Two.<BR />";
  // Traced: four "&nbsp;" become four spaces. "<br /><br />" becomes two CR LF pairs and the
  // capital "<BR />" one more, because case is ignored. The doubled pair then collapses to one,
  // giving "    One.\r\n  Two.\r\n".
  EXPECT_EQ(ReplacePairs(text, nullopt, nullopt, nullopt, "&nbsp;", " ", "<br />", "\r\n",
                         "\r\n\r\n", "\r\n"),
            "    One.\r\n  Two.\r\n");
}

TEST(ReplacePairs, AnyNumberOfPairsFromAList) {
  // more than five pairs, in order, each seeing the ones before but not itself
  const std::vector<ReplacePair> pairs = {{"1", "a"}, {"2", "b"}, {"3", "c"},  {"4", "d"},
                                          {"5", "e"}, {"6", "f"}, {"a", "aa"}, {"", "x"}};
  // Traced: digits 1 to 6 become a to f. Then "a" becomes "aa" once, without rescanning. The empty
  // find changes nothing, and 7 has no pair.
  EXPECT_EQ(ReplacePairs("1234567", pairs), "aabcdef7");
  // every occurrence, case ignored, as the commands clean their text
  EXPECT_EQ(ReplacePairs("x<BR />y<br />", {{"<br />", "\r\n"}}), "x\r\ny\r\n");
  EXPECT_EQ(ReplacePairs("abc", {}), "abc");
}

// --- HeaderValue -------------------------------------------------------------------

TEST(HeaderValue, Table) {
  struct Case {
    const char* name;
    std::string line, expected;
  };
  // The value is what follows the first colon, trimmed of ASCII and ideographic spaces at both
  // ends. A line with no colon gives empty text, and a tab does not count as a space.
  const Case cases[] = {
      {"spaces around the value", "Content-Length:   1234 ", "1234"},
      {"no colon", "HTTP/1.1 200 OK", ""},
      {"value holding a colon", "Location: http://x/y", "http://x/y"},
      {"colon at the end", "X-Empty:", ""},
      {"ideographic spaces trimmed", "Name:\xa1\xa1v\xa1\xa1", "v"},
      {"tab is kept", "Name:\tv", "\tv"},
      {"empty line", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeaderValue(c.line), c.expected);
  }
}

}  // namespace
}  // namespace vellumara

// Reading a site file: values as a reader writes them, page sections that
// replace the built-in pages whole, every error with its line, and the
// example file that ships with the program.
#include "scrape/site_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "text/codepage.h"

namespace vellumara {

// Failures name the fields, not the struct's bytes.
void PrintTo(const SiteDescription& site, std::ostream* os) {
  // Each Text is printed by gtest's own value printer, so a failing comparison of two descriptions
  // shows every field side by side.
  const auto text = [](const Text& t) { return ::testing::PrintToString(t); };
  // Cleaning pairs print as find=>replace, each followed by a space, in list order.
  const auto pairs = [&](const std::vector<ReplacePair>& list) {
    std::string out;
    for (const ReplacePair& p : list) out += text(p.find) + "=>" + text(p.replace) + " ";
    return out;
  };
  // Short names for the four page groups; the charsets and the encoding below are cast to int so
  // they print as numbers.
  const SearchPageMarkers& s = site.searchPage;
  const BookPageMarkers& b = site.bookPage;
  const CataloguePageMarkers& c = site.cataloguePage;
  const ChapterPageMarkers& h = site.chapterPage;
  *os << "\n  site: " << text(site.name) << " " << text(site.search) << " "
      << static_cast<int>(site.searchNameCharset) << static_cast<int>(site.searchCharset) << " "
      << text(site.base) << " " << static_cast<int>(site.pageCharset)
      << "\n  search: " << text(s.resultStart) << text(s.resultEnd) << " " << pairs(s.clean)
      << text(s.addressStart) << text(s.addressEnd) << text(s.nameStart) << text(s.nameEnd)
      << text(s.introStart) << text(s.introEnd) << text(s.authorStart) << text(s.authorEnd)
      << "\n  book: " << text(b.refuse) << text(b.catalogueAreaStart) << text(b.catalogueAreaEnd)
      << text(b.catalogueLinkStart) << text(b.catalogueLinkEnd)
      << "\n  catalogue: " << text(c.entryStart) << text(c.entryEnd) << text(c.entrySuffix)
      << text(c.chapterLinkStart) << text(c.chapterLinkEnd) << text(c.titleStart)
      << text(c.titleEnd) << "\n  chapter: " << text(h.textStart) << text(h.textEnd) << " "
      << pairs(h.clean) << "\n  output: " << static_cast<int>(site.encoding) << " "
      << text(site.folder) << "\n  pace: " << site.pauseMs << " " << site.tries << " "
      << site.giveUpAfter;
}

namespace {

using test::Gbk;

// The built-in site given a search prefix and a base; every Parse call reads over this, so a test
// can see exactly which fields a file changed.
SiteDescription Defaults() {
  return BuiltInSite("http://search.example.org/cse/search?q=", "http://book.example.org");
}

SiteFileResult Parse(std::string_view file) { return ParseSiteFile(file, Defaults()); }

// --- values --------------------------------------------------------------------

TEST(SiteFile, ValuesAsTheReaderWritesThem) {
  // Each file sets only [site] name, so how one value is read shows in a single field.
  struct Case {
    const char* label;
    std::string file;
    Text name;  // what [site] name comes to
  } cases[] = {
      {"bare", "[site]\nname = abc\n", "abc"},
      {"spaces and tabs around go", "[site]\nname = \t a b \t\n", "a b"},
      {"no value", "[site]\nname =\n", ""},
      {"an equals sign in the value", "[site]\nname = a=b\n", "a=b"},
      {"quoted keeps its spaces", "[site]\nname = \"  a b \"\n", "  a b "},
      {"escapes", "[site]\nname = \"q\\\"b\\\\s\\r\\n\\t\"\n", "q\"b\\s\r\n\t"},
      {"empty quotes", "[site]\nname = \"\"\n", ""},
      {"one quote alone is bare", "[site]\nname = \"\n", "\""},
      {"a quote at one end only is bare", "[site]\nname = \"title\n", "\"title"},
      {"bare keeps backslashes", "[site]\nname = C:\\Books\\n\n", "C:\\Books\\n"},
      {"a quote inside quotes", "[site]\nname = \"a\"b\"\n", "a\"b"},
      {"Chinese", "[site]\nname = 书站\n", Gbk("书站")},
      {"byte-order mark, CR LF, no final line end", "\xef\xbb\xbf[site]\r\nname = a\r\n\r\n", "a"},
      {"comments and blank lines",
       "; c\n# c\n\n   ; indented\n[site]\n\t\n# name = no\nname = yes\n", "yes"},
      {"names in any letter case", "[SITE]\nName = x\n", "x"},
      {"spaces inside the section line", "[ site ]\nname = x", "x"},
  };
  // Quotes come off only when a value both starts and ends with one and is more than that one
  // quote. Escapes are read only inside quotes, and a bare value keeps its backslashes, so
  // C:\Books\n stays as written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SiteFileResult read = Parse(c.file);
    // Names written in UTF-8 come back in code page 936, so the message is turned back into UTF-8
    // to be readable in the test log.
    ASSERT_TRUE(read.site) << read.error.line << ": " << GbkToUtf8(read.error.what);
    EXPECT_EQ(read.site->name, c.name);
  }
}

TEST(SiteFile, CleaningPairs) {
  struct Case {
    const char* label;
    std::string line;
    ReplacePair pair;
  } cases[] = {
      {"bare", "clean = <em> => x", {"<em>", "x"}},
      {"no spaces", "clean = a=>b", {"a", "b"}},
      {"quoted replacement", "clean = &nbsp; => \" \"", {"&nbsp;", " "}},
      {"nothing after the arrow removes", "clean = </em> =>", {"</em>", ""}},
      {"quoted find may hold an arrow", "clean = \"a => b\" => c", {"a => b", "c"}},
      {"escapes on both sides", "clean = \"\\r\\n\\r\\n\" => \"\\r\\n\"", {"\r\n\r\n", "\r\n"}},
      {"a quote as the find", "clean = \"\\\"\" => '", {"\"", "'"}},
      {"Chinese", "clean = 　 => 空", {Gbk("　"), Gbk("空")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A [chapter] section must have text_start and text_end, so both lead the line under test and
    // clean is the only key that varies.
    const SiteFileResult read = Parse("[chapter]\ntext_start = a\ntext_end = b\n" + c.line);
    ASSERT_TRUE(read.site) << read.error.line << ": " << GbkToUtf8(read.error.what);
    // The one pair is the whole list: none of the built-in chapter cleaning pairs remain.
    EXPECT_EQ(read.site->chapterPage.clean, std::vector<ReplacePair>{c.pair});
  }
  // any number, in the order written
  const SiteFileResult read = Parse(
      "[chapter]\ntext_start = a\nclean = 1 => 2\ntext_end = b\nclean = 2 => 3\nclean = 3 => 4\n");
  // clean may be repeated and mixed with other keys without a kRepeated fault, and the pairs keep
  // file order.
  ASSERT_TRUE(read.site);
  EXPECT_EQ(read.site->chapterPage.clean,
            (std::vector<ReplacePair>{{"1", "2"}, {"2", "3"}, {"3", "4"}}));
}

// --- sections --------------------------------------------------------------------

TEST(SiteFile, SiteOutputAndPaceChangeTheDefaultsKeyByKey) {
  // Three sections each change a few keys; the upper-case GB18030 is accepted, and the mixed-case
  // host is kept as written.
  const SiteFileResult read = Parse(
      "[site]\nbase = https://Www.Example.com/\nsearch_charset = GB18030\n"
      "[output]\nencoding = utf-8-bom\nfolder = 书\n"
      "[pace]\ntries = 5\n");
  ASSERT_TRUE(read.site);
  SiteDescription expected = Defaults();
  expected.base = "https://Www.Example.com";  // the trailing "/" goes
  expected.searchCharset = Charset::kGb18030;
  expected.encoding = BookEncoding::kUtf8Bom;
  expected.folder = "书";  // a path stays UTF-8
  expected.tries = 5;
  // Comparing whole descriptions shows nothing else moved: tries changes alone and the other pace
  // values stay at their defaults.
  EXPECT_EQ(*read.site, expected);
}

TEST(SiteFile, APageSectionReplacesItsPageWhole) {
  // keys left out cut nothing: no built-in marker comes back
  const SiteFileResult read = Parse(
      "[book]\n"
      "[catalogue]\nentry_start = <dd>\nentry_end = </dd>\nchapter_link_start = href=\"\n"
      "chapter_link_end = \"\ntitle_start = \">\ntitle_end = </a>\n"
      "[search]\nresult_start = <li>\nresult_end = </li>\naddress_start = a\naddress_end = b\n"
      "name_start = c\nname_end = d\n");
  ASSERT_TRUE(read.site);
  const SiteDescription& site = *read.site;
  EXPECT_EQ(site.bookPage, BookPageMarkers{});
  // Fields follow the struct's order: entry start and end, then the entry suffix left empty
  // because no key gave it, then chapter link start and end, then title start and end.
  EXPECT_EQ(site.cataloguePage,
            (CataloguePageMarkers{"<dd>", "</dd>", "", "href=\"", "\"", "\">", "</a>"}));
  // The optional intro and author pairs and the cleaning list, none written, are empty as well.
  EXPECT_TRUE(site.searchPage.clean.empty());
  EXPECT_EQ(site.searchPage.introStart, "");
  EXPECT_EQ(site.searchPage.authorEnd, "");
  // the pages the file leaves alone stay built in
  EXPECT_EQ(site.chapterPage, Defaults().chapterPage);
}

// --- errors --------------------------------------------------------------------------

TEST(SiteFile, EveryErrorWithItsLine) {
  using F = SiteFileFault;
  const std::string big = std::string(kMaxSiteFileBytes - 10, ';') + "\n\n\n" + "0123456789";
  struct Case {
    const char* label;
    // A std::string can hold a NUL, and the NUL case keeps it by passing its length, 18, instead
    // of stopping at the \0.
    std::string file;
    // Section names compare without letter case, so [Site] after [site] is kRepeated, while
    // [sites] is simply unknown.
    SiteFileFault fault;
    int line;
  } cases[] = {
      // lines that are nothing
      {"a word alone", "[site]\nname\n", F::kBadLine, 2},
      {"a key without a name", "[site]\n= x\n", F::kBadLine, 2},
      {"an unclosed section", "\n[site\n", F::kBadLine, 2},
      {"a CR alone", "[site]\rname = a\n", F::kBadLine, 1},
      // names the program does not know
      {"unknown section", "[site]\n[sites]\n", F::kUnknownSection, 2},
      {"unknown key", "[site]\n\nfoo = 1\n", F::kUnknownKey, 3},
      {"a page key in another section", "[site]\ntext_start = a\n", F::kUnknownKey, 2},
      {"cleaning pairs where there are none", "[book]\nclean = a => b\n", F::kUnknownKey, 2},
      {"a key before any section", "; x\nname = a\n", F::kOutsideSection, 2},
      {"a key twice", "[site]\nname = a\nname = b\n", F::kRepeated, 3},
      {"a section twice", "[site]\n[pace]\n[Site]\n", F::kRepeated, 3},
      // values
      {"charset outside its list", "[site]\npage_charset = big5\n", F::kBadValue, 2},
      {"a charset the name cannot use", "[site]\nsearch_name_charset = gb18030\n", F::kBadValue, 2},
      {"encoding outside its list", "[output]\nencoding = utf-16\n", F::kBadValue, 2},
      {"tries 0", "[pace]\ntries = 0\n", F::kBadValue, 2},
      {"a pause that is no number", "[pace]\npause_ms = 1s\n", F::kBadValue, 2},
      {"a negative number", "[pace]\ngive_up_after = -1\n", F::kBadValue, 2},
      {"a number too large to hold", "[pace]\npause_ms = 99999999999999999999\n", F::kBadValue, 2},
      {"an unknown escape", "[site]\nname = \"a\\q\"\n", F::kBadValue, 2},
      {"a backslash before the closing quote", "[site]\nname = \"a\\\"\n", F::kBadValue, 2},
      {"a cleaning pair without an arrow", "[chapter]\nclean = a\n", F::kBadValue, 2},
      {"a cleaning pair with an open quote", "[chapter]\nclean = \"a => b\n", F::kBadValue, 2},
      {"a cleaning pair that finds nothing", "[chapter]\nclean = \"\" => b\n", F::kBadValue, 2},
      {"words between a quoted find and the arrow", "[chapter]\nclean = \"a\" b => c\n",
       F::kBadValue, 2},
      {"a base with a path", "[site]\nbase = http://a.example/novels\n", F::kBadValue, 2},
      // addresses
      {"search without {name}", "[site]\nsearch = http://a.example/s?q=\n", F::kNoNamePlaceholder,
       2},
      {"search without a scheme", "[site]\nsearch = www.a.example/s?q={name}\n", F::kNotHttp, 2},
      {"base over ftp", "[site]\nbase = ftp://a.example\n", F::kNotHttp, 2},
      {"base without a host", "[site]\nbase = https:///x\n", F::kNotHttp, 2},
      // pages without what they need: the section's line, or the empty key's
      {"search without its result markers",
       "[search]\naddress_start = a\naddress_end = b\nname_start = c\nname_end = d\n",
       F::kMissingKey, 1},
      {"a chapter section that ends at the next", "\n[chapter]\ntext_start = a\n[pace]\n",
       F::kMissingKey, 2},
      {"a needed key left empty", "[chapter]\ntext_start = a\ntext_end = \"\"\n", F::kMissingKey,
       3},
      {"half a catalogue link", "[book]\ncatalogue_link_start = <a href=\"\n", F::kMissingKey, 1},
      {"half an introduction",
       "[search]\nresult_start = a\nresult_end = b\naddress_start = a\naddress_end = b\n"
       "name_start = c\nname_end = d\nintro_end = x\n",
       F::kMissingKey, 1},
      // the file as a whole
      {"over 64 KiB", big + "\n", F::kTooLarge, 4},
      {"code page 936 instead of UTF-8", "[site]\nname = " + Gbk("书站") + "\n", F::kNotUtf8, 2},
      {"a stray byte", "[site]\n\nname = a\xff\n", F::kNotUtf8, 3},
      {"a UTF-8 sequence cut short at the end", "[site]\nname = \xe4\xb8", F::kNotUtf8, 2},
      {"a NUL", std::string("[site]\nname = a\0b\n", 18), F::kNotUtf8, 2},
      // the first error is the one told
      {"two errors", "[site]\nfoo = 1\n[bar]\n", F::kUnknownKey, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SiteFileResult read = Parse(c.file);
    // A file with any error gives no site, not one read up to the error.
    ASSERT_FALSE(read.site);
    EXPECT_EQ(read.error.fault, c.fault);
    EXPECT_EQ(read.error.line, c.line);
    EXPECT_FALSE(read.error.what.empty());
  }
  // exactly 64 KiB is allowed
  const std::string full = std::string(kMaxSiteFileBytes - 1, ';') + "\n";
  // K - 1 semicolons and one newline make exactly K bytes, a single comment line, so a file at the
  // limit itself still reads.
  EXPECT_TRUE(Parse(full).site);
}

// Messages are in code page 936 and quote the offending name or value as written.
TEST(SiteFile, WhatIsWrongNamesTheThingInTheReadersLanguage) {
  EXPECT_EQ(Parse("[site]\nfoo = 1\n").error.what, Gbk("未知的键 foo(在 [site] 节中)"));
  EXPECT_EQ(Parse("[chapter]\ntext_start = a\n").error.what, Gbk("[chapter] 节缺少键 text_end"));
  // The allowed encodings are listed in order, followed by the rejected value after a colon.
  EXPECT_EQ(Parse("[output]\nencoding = utf-16\n").error.what,
            Gbk("encoding 的值只能是 gbk、gb18030、utf-8、utf-8-bom: utf-16"));
  // a long unknown key is shown in part, cut on a character boundary
  const Text what = Parse("[site]\n" + std::string(38, 'k') + "书书 = 1\n").error.what;
  // Worked: the key is 38 k then two three-byte characters; the cut falls before the first 书
  // rather than inside its bytes, and … marks the cut.
  EXPECT_EQ(what, Gbk("未知的键 " + std::string(38, 'k') + "…(在 [site] 节中)"));
}

// --- the example file --------------------------------------------------------------

TEST(SiteFile, TheExampleFileIsTheBuiltInSiteWrittenOut) {
  // The path is a build-defined macro; an empty read stops the test before anything is parsed.
  const std::string example = test::ReadWholeFile(VELLUMARA_EXAMPLE_SITE_FILE);
  ASSERT_FALSE(example.empty());
  // Defaults unlike anything built in, so a key the example leaves out shows.
  SiteDescription odd;
  odd.name = odd.search = odd.base = odd.folder = "?";
  odd.searchNameCharset = odd.searchCharset = odd.pageCharset = Charset::kGb18030;
  odd.encoding = BookEncoding::kUtf8;
  odd.pauseMs = odd.tries = odd.giveUpAfter = 77;
  // as it ships for Linux, and as the Windows zip has it for Notepad
  std::string windows = "\xef\xbb\xbf";
  // Worked: a UTF-8 byte-order mark leads and each \n becomes \r\n, so "[site]\n" turns into EF BB
  // BF "[site]\r\n".
  for (char c : example) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& file : {example, windows}) {
    const SiteFileResult read = ParseSiteFile(file, odd);
    ASSERT_TRUE(read.site) << read.error.line << ": " << GbkToUtf8(read.error.what);
    // Both forms must read as BuiltInSite() with no arguments, so the mark and CR LF change
    // nothing and every field comes from the file.
    EXPECT_EQ(*read.site, BuiltInSite());
  }
}

TEST(SiteFile, TheReadmeShowsTheBuiltInSiteOfABuildWithoutAddresses) {
  // The README's first ini block is read over an empty description, so every field must come from
  // the block.
  const std::string readme = test::ReadWholeFile(VELLUMARA_README);
  const std::size_t start = readme.find("```ini\n");
  ASSERT_NE(start, std::string::npos);
  // start + 7 skips the seven characters of the opening fence, and end - start - 7 is the block's
  // length up to the closing one.
  const std::size_t end = readme.find("```", start + 7);
  const SiteFileResult read = ParseSiteFile(readme.substr(start + 7, end - start - 7), {});
  ASSERT_TRUE(read.site) << read.error.line << ": " << GbkToUtf8(read.error.what);
  // The block must equal the built-in site built with these two addresses under .example.
  EXPECT_EQ(*read.site, BuiltInSite("http://search.vellumara.example/cse/search?q=",
                                    "http://book.vellumara.example"));
}

}  // namespace
}  // namespace vellumara

// Random site files: raw bytes (NUL and stray bytes among them), lines made
// of the file's own words (sections, keys, quotes, escapes, arrows, braces),
// very long lines and files over the size limit. The reader must never stop,
// and must either give a site that keeps the promises the commands rely on,
// or name a line of the file and what is wrong with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "scrape/site_file.h"

namespace vellumara {
namespace {

using fuzz::Args;
using fuzz::FuzzRun;
using fuzz::Rng;

// Section names and near misses: other case, inner spaces, unclosed, empty and doubled brackets.
const char* const kSections[] = {"[site]",   "[search]", "[book]",  "[catalogue]", "[chapter]",
                                 "[output]", "[pace]",   "[SITE]",  "[ book ]",    "[nope]",
                                 "[site",    "[]",       "[[site]]"};
// Key names drawn for lines, among them a capitalised, an empty, an unknown and a non-ASCII key.
const char* const kKeys[] = {"name",
                             "search",
                             "search_name_charset",
                             "search_charset",
                             "base",
                             "page_charset",
                             "result_start",
                             "result_end",
                             "clean",
                             "address_start",
                             "address_end",
                             "name_start",
                             "name_end",
                             "intro_start",
                             "intro_end",
                             "author_start",
                             "author_end",
                             "refuse",
                             "catalogue_area_start",
                             "catalogue_area_end",
                             "catalogue_link_start",
                             "catalogue_link_end",
                             "entry_start",
                             "entry_end",
                             "entry_suffix",
                             "chapter_link_start",
                             "chapter_link_end",
                             "title_start",
                             "title_end",
                             "text_start",
                             "text_end",
                             "encoding",
                             "folder",
                             "pause_ms",
                             "tries",
                             "give_up_after",
                             "Name",
                             "",
                             "unknown",
                             "书"};

// Pieces of values: what quoting, escapes, pairs, addresses and lists are
// made of, and bytes that are no UTF-8.
const fuzz::Pieces kValuePieces{
    {6, "", 'a', 'z'},   {2, "", '0', '9'}, {3, "\""},        {3, "\\"},         {1, "\\n"},
    {1, "\\\""},         {2, "=>"},         {1, "="},         {2, " "},          {1, "\t"},
    {1, "{name}"},       {1, "http://"},    {1, "https://"},  {1, "a.example/"}, {1, "utf-8"},
    {1, "gbk"},          {1, "gb18030"},    {1, "utf-8-bom"}, {1, "书"},         {1, "\xe4\xb8"},
    {1, "", 0x80, 0xFF}, {1, ";"},          {1, "#"},         {1, "["},          {1, "]"},
    {1, "<br />"},       {1, "\r"},
};

// A line as a reader might write it, or get wrong.
std::string Line(Rng& rng) {
  // Of 100 picks: 15 give a section, 7 a comment, 5 a blank line, 63 a key line, 5 a very long
  // line and 5 random text.
  const int pick = rng.Range(0, 99);
  if (pick < 15) return kSections[rng.Range(0, std::size(kSections) - 1)];
  // The "#" comment carries value pieces, so quotes and escapes can appear after it.
  if (pick < 22) return rng.Chance(50) ? "; comment" : "   # note " + kValuePieces.Text(rng, 10);
  if (pick < 27) return rng.Chance(50) ? "" : "  \t ";
  if (pick < 90) {
    std::string line = kKeys[rng.Range(0, std::size(kKeys) - 1)];
    // Mostly " = ", otherwise "=" alone or a single space with no equals sign.
    line += rng.Chance(80) ? " = " : (rng.Chance(50) ? "=" : " ");
    if (rng.Chance(30)) {
      // A quoted value in 30 of 100, and a fifth of those leave the closing quote off.
      line += "\"" + kValuePieces.Text(rng, 20) + (rng.Chance(80) ? "\"" : "");
    } else {
      line += kValuePieces.Text(rng, 30);
    }
    return line;
  }
  // Lines of 1000 to 20000 bytes.
  if (pick < 95) return std::string(static_cast<std::size_t>(rng.Range(1000, 20000)), 'x');
  return fuzz::kTextPieces.Text(rng, 40);
}

// A file that is right, with a line or two of another.
std::string NearlyRight(Rng& rng) {
  // Has no [search] or [output] section and no search result markers.
  std::vector<std::string> lines = {"[site]",
                                    "name = 书站",
                                    "search = https://a.example/s?k={name}",
                                    "base = https://a.example/",
                                    "page_charset = utf-8",
                                    "[book]",
                                    "[catalogue]",
                                    "entry_start = <dd>",
                                    "entry_end = </dd>",
                                    "chapter_link_start = href=\"",
                                    "chapter_link_end = \"",
                                    "title_start = \">",
                                    "title_end = </a>",
                                    "[chapter]",
                                    "text_start = <div id=\"c\">",
                                    "text_end = </div>",
                                    "clean = \"&nbsp;\" => \" \"",
                                    "clean = <br> => \"\\r\\n\"",
                                    "[pace]",
                                    "pause_ms = 100"};
  // Zero to two changes, each either overwriting a line or inserting a new one before it.
  const int changes = rng.Range(0, 2);
  for (int k = 0; k < changes; ++k) {
    const std::size_t at =
        static_cast<std::size_t>(rng.Range(0, static_cast<int>(lines.size()) - 1));
    if (rng.Chance(50)) {
      lines[at] = Line(rng);
    } else {
      lines.insert(lines.begin() + static_cast<long>(at), Line(rng));
    }
  }
  std::string file;
  // The ending is chosen per line, so one file can mix LF and CR LF.
  for (const std::string& line : lines) file += line + (rng.Chance(50) ? "\n" : "\r\n");
  return file;
}

// A whole file: lines with LF or CR LF (sometimes a stray CR), now and then
// a byte-order mark, raw bytes with NUL, or far too much.
std::string File(Rng& rng) {
  // 40 in 100 files are nearly right, 8 are raw bytes, the rest are generated lines.
  const int pick = rng.Range(0, 99);
  if (pick >= 60) return NearlyRight(rng);
  std::string file;
  if (pick < 8) {
    const int n = rng.Range(0, 200);
    // Raw bytes include NUL and stray high bytes.
    for (int k = 0; k < n; ++k) file += static_cast<char>(rng.Range(0, 255));
    return file;
  }
  if (rng.Chance(10)) file += "\xef\xbb\xbf";
  const int lines = rng.Range(0, 40);
  for (int k = 0; k < lines; ++k) {
    file += Line(rng);
    const int end = rng.Range(0, 99);
    // 60 in 100 end with LF, 35 with CR LF, 3 with a lone CR and 2 with a NUL.
    file += end < 60 ? "\n" : (end < 95 ? "\r\n" : (end < 98 ? "\r" : std::string(1, '\0')));
  }
  // At least kMaxSiteFileBytes bytes of comment marks, over the limit once any line or mark comes
  // before them.
  if (pick < 10) file += std::string(kMaxSiteFileBytes, ';');
  return file;
}

bool HttpWithHost(const Text& address) {
  return (address.starts_with("http://") || address.starts_with("https://") ||
          address.starts_with("HTTP")) &&
         address.size() > 8;
}

TEST(SiteFileFuzz, EitherASiteOrALineAndWhatIsWrong) {
  FuzzRun run("ParseSiteFile", 0x517e'f11eULL, 20000);
  // One set of defaults is handed to every parse.
  const SiteDescription defaults =
      BuiltInSite("http://s.example/cse/search?q=", "http://b.example");
  long i = 0;
  long sites = 0;
  for (; run.More(i); ++i) {
    Rng rng = run.InputRng(i);
    const std::string file = File(rng);
    // A lambda, so the arguments text is built only when called; the file is cut to 400 bytes.
    const auto args = [&] {
      return Args().Add("file", file.size() > 400 ? file.substr(0, 400) : file).str();
    };
    const SiteFileResult read = ParseSiteFile(file, defaults);
    // Lines are counted by LF alone, so a file ending lines only with CR counts as one line.
    const int lines = 1 + static_cast<int>(std::count(file.begin(), file.end(), '\n'));

    // Without a site, the error must name a line within the file and carry a text.
    if (!read.site) {
      run.Expect(read.error.line >= 1 && read.error.line <= lines, i, "error line outside the file",
                 [&] { return args() + ",\n    line = " + std::to_string(read.error.line); });
      run.Expect(!read.error.what.empty(), i, "error without a text", args);
      continue;
    }
    ++sites;
    const SiteDescription& site = *read.site;
    // Over-long files and files with a NUL must be refused.
    run.Expect(file.size() <= kMaxSiteFileBytes, i, "a file over the limit was read", args);
    run.Expect(file.find('\0') == std::string::npos, i, "a file with a NUL was read", args);
    run.Expect(HttpWithHost(site.search) && site.search.find("{name}") != Text::npos, i,
               "a search address without http or {name}", args);
    // The nearly right file writes its base with a trailing slash, so a site that was read must
    // hold it without one.
    run.Expect(HttpWithHost(site.base) && !site.base.ends_with('/'), i, "a bad base", args);
    run.Expect(site.tries >= 1 && site.giveUpAfter >= 1 && site.pauseMs >= 0, i,
               "pace out of range", args);
    const bool pagesWhole =
        !site.searchPage.resultStart.empty() && !site.searchPage.resultEnd.empty() &&
        !site.cataloguePage.entryStart.empty() && !site.cataloguePage.entryEnd.empty() &&
        !site.chapterPage.textStart.empty() && !site.chapterPage.textEnd.empty();
    run.Expect(pagesWhole, i, "a page without the markers it needs", args);
    bool cleanFinds = true;
    // Both the search page's and the chapter page's cleaning lists are checked.
    for (const auto* list : {&site.searchPage.clean, &site.chapterPage.clean}) {
      for (const ReplacePair& pair : *list) cleanFinds = cleanFinds && !pair.find.empty();
    }
    run.Expect(cleanFinds, i, "a cleaning pair that finds nothing", args);
  }
  run.Finish(i);
  // Files that are right, or nearly, are a good part of the inputs.
  std::cout << "[fuzz] sites read: " << sites << "\n";
  // Integer division: at least one input in twenty must give a site.
  EXPECT_GT(sites, i / 20);
}

}  // namespace
}  // namespace vellumara

// What the commands know of a novel site: its addresses, the charsets of its
// pages, the markers that cut each kind of page and the pairs that clean what
// was cut, the book file's encoding and folder, and how hard to press the
// site. The built-in site is one such description; a site file gives another.
//
//   const SiteDescription site = BuiltInSite();
//   Text text = TextBetween(page, site.chapter.textStart, site.chapter.textEnd);
//
// Markers and pairs are the program's text (code page 936); addresses and the
// folder are as written (UTF-8). An empty marker pair means no such cut.
#pragma once

#include <string_view>
#include <vector>

#include "text/charsets.h"
#include "text/markers.h"
#include "text/text.h"

namespace vellumara {

// The search reply: one block per result, cleaned, then four fields.
struct SearchPageMarkers {
  Text resultStart, resultEnd;
  std::vector<ReplacePair> clean;  // applied to each block, in order
  Text addressStart, addressEnd;
  Text nameStart, nameEnd;
  Text introStart, introEnd;    // empty: no introduction
  Text authorStart, authorEnd;  // empty: no author
  bool operator==(const SearchPageMarkers&) const = default;
};

// The book page: whether it is refused, and where its catalogue link is.
struct BookPageMarkers {
  Text refuse;                                // a page holding it is refused; empty: none is
  Text catalogueAreaStart, catalogueAreaEnd;  // empty: the whole page
  Text catalogueLinkStart, catalogueLinkEnd;  // empty: the book page is its own catalogue
  bool operator==(const BookPageMarkers&) const = default;
};

// The catalogue: its entries (cut ignoring letter case, each with
// entrySuffix put after it), and in each the chapter's link and title. The
// title runs from titleStart to the last titleEnd of the entry.
struct CataloguePageMarkers {
  Text entryStart, entryEnd, entrySuffix;
  Text chapterLinkStart, chapterLinkEnd;
  Text titleStart, titleEnd;
  bool operator==(const CataloguePageMarkers&) const = default;
};

// A chapter page: its text and the pairs that clean it.
struct ChapterPageMarkers {
  Text textStart, textEnd;
  std::vector<ReplacePair> clean;
  bool operator==(const ChapterPageMarkers&) const = default;
};

struct SiteDescription {
  Text name;                                  // shown when the site file is read
  Text search;                                // the search address, "{name}" where the name goes
  Charset searchNameCharset = Charset::kGbk;  // the name's bytes in the search address
  Charset searchCharset = Charset::kUtf8;     // the search reply
  Text base;                                  // scheme and host of the novel site, no trailing "/"
  Charset pageCharset = Charset::kGbk;        // book, catalogue and chapter pages

  SearchPageMarkers searchPage;
  BookPageMarkers bookPage;
  CataloguePageMarkers cataloguePage;
  ChapterPageMarkers chapterPage;

  BookEncoding encoding = BookEncoding::kGbk;
  Text folder;  // where books go; empty: the program's folder, else documents

  int pauseMs = 0;       // between two requests to the site
  int tries = 3;         // per page
  int giveUpAfter = 10;  // lost chapters in a row before the rest are not asked for

  bool operator==(const SiteDescription&) const = default;
};

// The placeholder in a search address that the typed name replaces.
inline constexpr std::string_view kNamePlaceholder = "{name}";

// BuiltInSite: the site the program was built for: the search service at
// searchEndpoint (up to and including "?q="), the novel site at siteBase, and
// the markers of that site. Its name is the novel site's host.
[[nodiscard]] SiteDescription BuiltInSite(std::string_view searchEndpoint,
                                          std::string_view siteBase);
[[nodiscard]] SiteDescription BuiltInSite();  // at the addresses the build was given

}  // namespace vellumara

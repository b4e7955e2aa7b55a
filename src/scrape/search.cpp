#include "scrape/search.h"

#include "http/request.h"
#include "http/url.h"
#include "scrape/links.h"
#include "scrape/phrases.h"
#include "text/charsets.h"
#include "text/events.h"
#include "text/markers.h"

namespace vellumara {
namespace {

// PercentEncoded: bytes with all but letters, digits and -._~ as %XX, so a
// space, "&" or "#" in a name can neither end nor change the query.
Text PercentEncoded(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text encoded;
  encoded.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

// Field: the text between the two markers; empty when the page has no such
// field (no markers).
Text Field(const Text& block, const Text& start, const Text& end) {
  if (start.empty() && end.empty()) return {};
  return TextBetween(block, start, end);
}

}  // namespace

Text SearchAddress(std::string_view name, const SiteDescription& site) {
  const Text encoded = PercentEncoded(NameBytes(name, site.searchNameCharset));
  // The address is as the reader wrote it, not the program's text: replaced
  // byte by byte.
  Text address = site.search;
  for (std::size_t at = address.find(kNamePlaceholder); at != Text::npos;
       at = address.find(kNamePlaceholder, at + encoded.size())) {
    address.replace(at, kNamePlaceholder.size(), encoded);
  }
  return address;
}

Text SearchAddress(std::string_view name, std::string_view endpoint) {
  return SearchAddress(name, BuiltInSite(endpoint, ""));
}

bool SiteConfigured(std::string_view address) {
  // The shipped placeholders lie under .example, a name that never resolves.
  const Text host = UrlHost(address);
  return !host.empty() && host != "example" && !host.ends_with(".example");
}

Text SearchNovels(const Text& name, Control* resultList, const SiteSettings& settings) {
  const Phrases& p = ScrapePhrases();
  if (!settings.siteFileProblem.empty()) return settings.siteFileProblem;
  const SiteDescription site = SiteOf(settings);
  if (!SiteConfigured(site.search)) return p.noSiteConfigured;
  PumpEvents();
  SetStatus(p.searching);

  const Text address = SearchAddress(name, site);
  HttpReply reply = HttpGet(address, settings.limits);
  const HttpOutcome& outcome = reply.outcome;
  if (outcome.status == 0) return p.searchNoReply;  // no response at all
  if (outcome.status >= 400) return SearchHttpErrorStatus(outcome.status);
  if (outcome.kind != HttpErrorKind::kNone) return p.searchBroken;

  const Text page = PageText(reply.body, site.searchCharset);
  const SearchPageMarkers& m = site.searchPage;
  const LinkRule rule = LinkRuleOf(settings);
  TextList blocks;
  ExtractAllBetween(page, m.resultStart, m.resultEnd, blocks);
  const int count = TextListCount(blocks);
  for (int i = 1; i <= count; ++i) {
    PumpEvents();
    Text block = ReplacePairs(TextListItem(blocks, i), m.clean);
    Text link = TextBetween(block, m.addressStart, m.addressEnd);
    Text bookName = TextBetween(block, m.nameStart, m.nameEnd);
    Text intro = Field(block, m.introStart, m.introEnd);
    Text author = Field(block, m.authorStart, m.authorEnd);
    if (CompareText(intro, "") == 0) intro = p.noIntro;

    int row = ListAppendRow(resultList);
    // A book off the site keeps its row, without an address to export from.
    ListSetCell(resultList, row, 0, BookLink(link, address, site.base, rule).value_or(Text()));
    ListSetCell(resultList, row, 1, bookName);
    ListSetCell(resultList, row, 2, intro);
    ListSetCell(resultList, row, 3, author);
  }
  return count > 0 ? p.searchDone : NothingFoundStatus(name);
}

}  // namespace vellumara

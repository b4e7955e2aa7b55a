#include "scrape/site_description.h"

#include "http/url.h"
#include "scrape/site.h"

namespace vellumara {

SiteDescription BuiltInSite(std::string_view searchEndpoint, std::string_view siteBase) {
  // The markers are written in UTF-8 here for the reader.
  const auto G = [](std::string_view utf8) { return TextFromUtf8(utf8); };
  SiteDescription site;
  site.name = UrlHost(siteBase, std::nullopt, true);
  site.search = ConcatText(searchEndpoint, kNamePlaceholder, "&s=", SearchSiteId, "&nsid=&entry=1");
  site.base = Text(siteBase);

  SearchPageMarkers& search = site.searchPage;
  search.resultStart = "result-game-item-detail";
  search.resultEnd = G("更新状态：</span>");
  // Without spaces the link's attributes stand next to each other, which the
  // address and name markers rely on.
  search.clean = {{" ", ""}, {"\r\n", ""}, {"<em>", ""}, {"</em>", ""}};
  search.addressStart = "href=\"";
  search.addressEnd = "\"title";
  search.nameStart = "title=\"";
  search.nameEnd = "\"class";
  search.introStart = "result-game-item-desc\">";
  search.introEnd = "</p>";
  search.authorStart = G("作者：</span><span>");
  search.authorEnd = "</span></p>";

  BookPageMarkers& book = site.bookPage;
  book.refuse = "Warning";
  book.catalogueAreaStart = G("开始阅读</a></span>");
  book.catalogueAreaEnd = G(">查看目录");
  book.catalogueLinkStart = "<a href=\"";
  book.catalogueLinkEnd = "\"";

  // The entry suffix closes each title with a quote, which the title markers
  // cut on.
  CataloguePageMarkers& catalogue = site.cataloguePage;
  catalogue.entryStart = "<li><a href=";
  catalogue.entryEnd = "<span></span></a></li>";
  catalogue.entrySuffix = "'";
  catalogue.chapterLinkStart = "'";
  catalogue.chapterLinkEnd = "'>";
  catalogue.titleStart = "'>";
  catalogue.titleEnd = "'";

  ChapterPageMarkers& chapter = site.chapterPage;
  chapter.textStart = "nr1\">";
  chapter.textEnd = "</div>";
  chapter.clean = {{"&nbsp;", " "}, {"<br />", "\r\n"}, {"\r\n\r\n", "\r\n"}};
  return site;
}

SiteDescription BuiltInSite() { return BuiltInSite(SearchEndpoint, SiteBase); }

SiteDescription SiteOf(const SiteSettings& settings) {
  if (settings.siteFile) return *settings.siteFile;
  return BuiltInSite(settings.searchEndpoint, settings.siteBase);
}

}  // namespace vellumara

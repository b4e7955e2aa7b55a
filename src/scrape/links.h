// Where a link cut from a page leads, and whether the program may follow it:
// a page of the novel site (or, for a search result, of the search service)
// and nothing else.
//
//   std::optional<Text> chapter = PageLink(path, catalogueAddress, site.base, rule);
//   if (!chapter) ...  // off the site: never fetched
#pragma once

#include <optional>
#include <string_view>

#include "text/text.h"

namespace vellumara {

enum class LinkRule {
  // The built-in site: a link is a path of the site, "/..." (not "//"), put
  // after the site's address; anything else is refused.
  kSitePaths,
  // A site file's site: a whole http or https address as it is; "/..." after
  // the site's address; anything else against the address of its page.
  kResolve,
};

// PageLink: the address link leads to, cut from the page at pageAddress, on
// the novel site at base; nullopt when it leaves base's host, is not http or
// https, or is empty.
[[nodiscard]] std::optional<Text> PageLink(std::string_view link, std::string_view pageAddress,
                                           std::string_view base, LinkRule rule);

// BookLink: the book page a search result links, cut from the search reply
// at searchAddress: under kResolve as PageLink, but also on the search
// address's host; under kSitePaths as the result gives it, unchecked.
[[nodiscard]] std::optional<Text> BookLink(std::string_view link, std::string_view searchAddress,
                                           std::string_view base, LinkRule rule);

}  // namespace vellumara

#include "scrape/links.h"

#include <initializer_list>

#include "http/url.h"

namespace vellumara {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         CompareText(ToLowerCase(text.substr(0, prefix.size())), prefix) == 0;
}

bool WholeAddress(std::string_view link) {
  return StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://");
}

bool SitePath(std::string_view link) { return link.starts_with('/') && !link.starts_with("//"); }

// Address: where link leads, before any check.
Text Address(std::string_view link, std::string_view pageAddress, std::string_view base) {
  if (WholeAddress(link)) return Text(link);
  if (SitePath(link)) return ConcatText(base, link);
  return ResolveReference(pageAddress, link);
}

// OnHost: address is an http or https address whose host, as the request
// routine will take it apart, is the host of one of the hosts' addresses.
bool OnHost(std::string_view address, std::initializer_list<std::string_view> hosts) {
  if (!WholeAddress(address)) return false;
  const Text host = UrlHost(address);
  if (host.empty()) return false;
  for (std::string_view other : hosts) {
    if (host == UrlHost(other)) return true;
  }
  return false;
}

}  // namespace

std::optional<Text> PageLink(std::string_view link, std::string_view pageAddress,
                             std::string_view base, LinkRule rule) {
  if (rule == LinkRule::kSitePaths) {
    // Put right after the site's address, anything but "/..." could carry the
    // request to another host ("@other/", ".other.example/", "//other/").
    if (!SitePath(link)) return std::nullopt;
    return ConcatText(base, link);
  }
  if (link.empty()) return std::nullopt;
  Text address = Address(link, pageAddress, base);
  if (!OnHost(address, {base})) return std::nullopt;
  return address;
}

std::optional<Text> BookLink(std::string_view link, std::string_view searchAddress,
                             std::string_view base, LinkRule rule) {
  if (rule == LinkRule::kSitePaths) return Text(link);
  if (link.empty()) return std::nullopt;
  Text address = Address(link, searchAddress, base);
  if (!OnHost(address, {base, searchAddress})) return std::nullopt;
  return address;
}

}  // namespace vellumara

// Taking an address apart into host, port and path for the request routine.
//
//   UrlHost("http://Site.EXAMPLE:8080/a")                  -> "site.example"
//   UrlHost("http://site.example:8080/a", false, true)     -> "site.example:8080"
//   UrlPort("https://site.example")                        -> 443
//   UrlPath("http://site.example/a/b?x=1")                 -> "/a/b?x=1"
//   ResolveReference("http://a/b/c/d;p?q", "../g")         -> "http://a/b/g"
//
// Pure functions; they never fail. Positions follow text/text.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace vellumara {

// UrlHost: the lower-case host of address. Standard mode when levels is left
// out: the text between the scheme and the next "/" (a query right after the
// host stays part of it); mainDomain keeps the last two labels. Level mode when
// levels is supplied (any value, 0 included): the last levels + 2 labels, or
// levels + 1 with mainDomain. The port is cut off unless keepPort.
[[nodiscard]] Text UrlHost(std::string_view address, std::optional<bool> mainDomain = std::nullopt,
                           std::optional<bool> keepPort = std::nullopt,
                           std::optional<int> levels = std::nullopt);

// UrlPort: the number after the host's last ":", else 443 when the address
// starts with "https" (any case, five letters only), else 80.
[[nodiscard]] std::int32_t UrlPort(std::string_view address);

// UrlPath: path, query and fragment as the address spells them; "/" when none.
[[nodiscard]] Text UrlPath(std::string_view address);

// UrlParts, UrlPartsOf: UrlHost(address), UrlPort(address) and
// UrlPath(address) at once, for a request that needs all three: the host is
// taken out of the address once instead of once for each.
struct UrlParts {
  Text host;
  std::int32_t port = 80;
  Text path;
};
[[nodiscard]] UrlParts UrlPartsOf(std::string_view address);

// ResolveReference: the address that reference, as a page links it, names
// when it stands on the page at base: RFC 3986 section 5.2 (strict, so a
// reference with a scheme of its own keeps it), recomposed as in 5.3. Both
// are taken as written: nothing is decoded or changed in letter case.
[[nodiscard]] Text ResolveReference(std::string_view base, std::string_view reference);

}  // namespace vellumara

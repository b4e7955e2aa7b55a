// Where the commands fetch from, and the few knobs the tests turn.
//
//   SiteSettings settings;                       // the shipped addresses
//   settings.siteBase = "http://127.0.0.1:8080"; // a test's loopback site
//   AttachCommands(window.controls(), settings);
//
// The program takes the built-in site unless a site file describes another
// (scrape/site_start.h); it reads no command line. A packager sets the
// built-in site's two hosts at build time (CMake cache variables
// VELLUMARA_SEARCH_ENDPOINT and VELLUMARA_SITE_BASE).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "http/request.h"
#include "scrape/links.h"
#include "scrape/site_description.h"
#include "scrape/site_hosts.h"
#include "text/text.h"

namespace vellumara {

// The site-search address up to and including "?q=".
inline constexpr std::string_view SearchEndpoint = VELLUMARA_SEARCH_ENDPOINT_TEXT;
// The search service's identifier of the novel site.
inline constexpr std::string_view SearchSiteId = "8108208238784316788";
// The novel site: scheme and host, no trailing slash.
inline constexpr std::string_view SiteBase = VELLUMARA_SITE_BASE_TEXT;

struct SiteSettings {
  // The built-in site's search service, up to and including "?q=", and novel site.
  Text searchEndpoint{SearchEndpoint};
  Text siteBase{SiteBase};
  // The site a site file describes; none: the built-in site.
  std::optional<SiteDescription> siteFile;
  // Not empty when the site file cannot be used: every search and export
  // answers with it and asks nobody.
  Text siteFileProblem;
  // Shown when the window opens; empty: nothing.
  Text startStatus;
  Text outputDirectory;     // where books are written; empty: the program's or documents folder
  Text programDirectory;    // empty: RunDirectory()
  Text documentsDirectory;  // where books go when the program's cannot be written;
                            // empty: DocumentsDirectory()
  HttpLimits limits;        // per exchange
  int pageTries = 3;        // tries in all for a page that fails transiently
  int firstRetryPauseMs = 1000;    // doubles with each further try
  int maxRetryAfterSeconds = 10;   // a longer Retry-After is not waited for
  int maxFailuresInARow = 10;      // after so many lost chapters in a row the site is
                                   // taken as gone and the rest are not asked for
  int pauseBetweenRequestsMs = 0;  // from the end of one request to the site to the next
  // How the export waits before it tries a page again; empty: it sleeps.
  std::function<void(std::chrono::milliseconds)> pause;
};

// SiteOf: the site the commands follow: the site file's, or the built-in one
// at the settings' two addresses.
[[nodiscard]] SiteDescription SiteOf(const SiteSettings& settings);

// LinkRuleOf: how links cut from the site's pages are followed: a site
// file's site resolves them; the built-in site takes its paths only.
[[nodiscard]] inline LinkRule LinkRuleOf(const SiteSettings& settings) {
  return settings.siteFile ? LinkRule::kResolve : LinkRule::kSitePaths;
}

}  // namespace vellumara

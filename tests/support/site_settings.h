// Settings that send both commands to a test's site on 127.0.0.1 and write
// books into the test's folder, with limits short enough that a fault plays
// out in seconds.
//
//   settings_ = test::LoopbackSettings(site_.Base(), dir_.Out());
//   settings_.pageTries = 1;  // then whatever the test itself needs
#pragma once

#include <filesystem>
#include <string_view>

#include "scrape/site.h"
#include "support/host.h"
#include "text/text.h"

namespace vellumara::test {

// LoopbackSettings: the settings for the site at base (scheme, host and port),
// whose search service answers at /cse/search, writing books into out.
// Connecting and a stalled transfer give up after stallSeconds, a whole
// exchange after 20 s: one that hangs for good (wine's WinInet does, rarely)
// then ends and is tried again, as on a real site, instead of holding the test
// until its time-out.
[[nodiscard]] inline SiteSettings LoopbackSettings(std::string_view base,
                                                   const std::filesystem::path& out,
                                                   long stallSeconds = 5) {
  SiteSettings settings;
  settings.searchEndpoint = Text(base) + "/cse/search?q=";
  settings.siteBase = Text(base);
  settings.outputDirectory = Utf8Of(out);
  settings.limits.connectTimeoutSeconds = stallSeconds;
  settings.limits.lowSpeedSeconds = stallSeconds;
  settings.limits.totalSeconds = 20;
  return settings;
}

}  // namespace vellumara::test

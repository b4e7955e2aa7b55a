// Pages of the novel site, fetched with the retries a flaky site needs.
//
//   Page book = FetchPage(address, Charset::kGbk, settings);
//   if (!book.ok) ...
#pragma once

#include <chrono>
#include <functional>

#include "scrape/site.h"
#include "text/charsets.h"
#include "text/text.h"

namespace vellumara {

// A page as the export uses it: text with stray lead bytes made harmless.
struct Page {
  Text text;
  bool ok = false;  // a whole response with a 2xx status arrived
};

// FetchPage: the page at address, in charset, on the calling thread. A
// transient failure (no connection, time-out, 408, 429, 5xx) is tried again
// after a pause; onRetry, when given, hears of each retry before the pause.
// No request starts sooner than settings.pauseBetweenRequestsMs after the
// one before it ended.
Page FetchPage(
    const Text& address, Charset charset, const SiteSettings& settings,
    const std::function<void(int attempt, std::chrono::milliseconds pause)>& onRetry = {});

}  // namespace vellumara

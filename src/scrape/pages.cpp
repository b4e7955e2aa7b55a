#include "scrape/pages.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "http/request.h"

namespace vellumara {

namespace {

// RetryPause: how long to wait before try number attempt + 1: a pause that
// doubles with each try, or the server's Retry-After when that is longer and
// still short enough to wait for.
std::chrono::milliseconds RetryPause(int attempt, const HttpOutcome& outcome,
                                     const SiteSettings& settings) {
  int pauseMs = settings.firstRetryPauseMs << std::min(attempt - 1, 10);
  if (outcome.retryAfterSeconds >= 0 &&
      outcome.retryAfterSeconds <= settings.maxRetryAfterSeconds) {
    pauseMs = std::max(pauseMs, outcome.retryAfterSeconds * 1000);
  }
  return std::chrono::milliseconds(pauseMs);
}

// The pause a site asks of its readers, between the end of one request and
// the start of the next, whoever makes them.
class Pace {
 public:
  // Request: the reply of get, once pauseMs have passed since the last one.
  HttpReply Request(int pauseMs, const std::function<HttpReply()>& get) {
    if (pauseMs <= 0) return get();
    std::lock_guard lock(mutex_);
    const auto next = lastEnd_ + std::chrono::milliseconds(pauseMs);
    if (std::chrono::steady_clock::now() < next) std::this_thread::sleep_until(next);
    HttpReply reply = get();
    lastEnd_ = std::chrono::steady_clock::now();
    return reply;
  }

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastEnd_{};
};

Pace& SitePace() {
  static Pace pace;
  return pace;
}

}  // namespace

Page FetchPage(const Text& address, Charset charset, const SiteSettings& settings,
               const std::function<void(int, std::chrono::milliseconds)>& onRetry) {
  for (int attempt = 1;; ++attempt) {
    HttpReply reply = SitePace().Request(settings.pauseBetweenRequestsMs,
                                         [&] { return HttpGet(address, settings.limits); });
    const HttpOutcome& outcome = reply.outcome;
    if (outcome.kind == HttpErrorKind::kNone && outcome.status >= 200 && outcome.status < 300) {
      // the conversion leaves no stray lead byte that could hide a marker
      return {PageText(reply.body, charset), true};
    }
    if (!outcome.transient || attempt >= settings.pageTries) return {};
    const std::chrono::milliseconds pause = RetryPause(attempt, outcome, settings);
    if (onRetry) onRetry(attempt, pause);
    if (settings.pause) {
      settings.pause(pause);
    } else {
      std::this_thread::sleep_for(pause);
    }
  }
}

}  // namespace vellumara

// The process's own cookie store, for a transport whose library would keep
// cookies on disk: what servers set is kept in memory for as long as the
// process runs, never written anywhere, and handed back as the Cookie line of
// each later request that may carry it.
//
//   CookieJar& jar = ProcessCookieJar();
//   jar.Keep({.host = "site.example", .path = "/book/1.html"}, SetCookieValues(headers));
//   Text line = jar.CookieLineFor({.host = "site.example", .path = "/book/2.html"});
//   // "sid=7; lang=zh" (without "Cookie: "), empty when nothing goes
//
// The usual rules of the web: a cookie goes back to the host that set it, or
// with a Domain attribute to that domain and the hosts beneath it; only under
// its path; only over https when it is Secure; only until it expires. Domains
// are compared without a list of public suffixes: a Domain of a single label
// ("com") counts as one. Safe to call from any thread. Private to src/http.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace vellumara::internal {

// Where a response came from, or where a request goes.
struct CookieSite {
  Text host;            // without port; letter case does not matter
  Text path;            // from "/", as sent; a query or fragment after it is ignored
  bool secure = false;  // https
};

using CookieClock = std::chrono::system_clock;

// The caps on what the network can make the store hold.
inline constexpr std::size_t kMaxCookies = 3000;
inline constexpr std::size_t kMaxCookieBytes = 4096;     // name and value together
inline constexpr std::size_t kMaxAttributeBytes = 1024;  // a longer Domain or Path is ignored

class CookieJar {
 public:
  CookieJar() = default;
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // Keep: takes in the Set-Cookie values (the text after "Set-Cookie:") of a
  // response from `from`, in order. A cookie replaces the one of the same
  // name, domain and path; one that has expired by now deletes it. Refused,
  // without a word: a value without "=" or without a name, a control byte in
  // the name or value, a name and value over kMaxCookieBytes, a Domain that
  // `from`'s host is not in, a Secure cookie from plain http. Past
  // kMaxCookies the least recently used cookies go.
  void Keep(const CookieSite& from, const std::vector<Text>& setCookies,
            CookieClock::time_point now = CookieClock::now());

  // CookieLineFor: "a=1; b=2", the cookies a request to `to` carries: longer
  // paths first, then older cookies first. Empty when there is none.
  [[nodiscard]] Text CookieLineFor(const CookieSite& to,
                                   CookieClock::time_point now = CookieClock::now());

  // Count: how many cookies are kept, the expired ones not yet dropped
  // included.
  [[nodiscard]] std::size_t Count() const;

 private:
  struct Cookie {
    Text name;
    Text value;
    Text domain;  // lower case, no leading dot
    Text path;
    bool hostOnly = true;  // sent to `domain` itself only
    bool secure = false;
    std::optional<long long> expires;  // seconds since 1970 UTC; none: kept until the process ends
    std::uint64_t created = 0;         // order of creation, kept by a replacement
    std::uint64_t lastUsed = 0;        // order of last use, for eviction
  };

  void KeepOne(const CookieSite& from, std::string_view setCookie, long long now);
  void DropExpired(long long now);
  void Evict(long long now);

  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;
  std::uint64_t tick_ = 0;  // counts creations and uses
};

// ProcessCookieJar: the one store of the process. Never destroyed, so an
// exchange still under way while the process ends finds it alive.
[[nodiscard]] CookieJar& ProcessCookieJar();

// CookieDate: a cookie's Expires date as seconds since 1970 UTC, read the
// lenient way browsers read it ("Wed, 09 Jun 2021 10:18:14 GMT", "Wednesday,
// 09-Jun-21 10:18:14 GMT", "Wed Jun  9 10:18:14 2021"); nullopt when a time,
// a day, a month or a year is missing or out of range (before 1601, a 31st
// of June).
[[nodiscard]] std::optional<long long> CookieDate(std::string_view date);

}  // namespace vellumara::internal

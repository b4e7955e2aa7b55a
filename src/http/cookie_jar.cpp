// The cookie store: reading a Set-Cookie value into a cookie, and choosing
// the cookies a request carries. Letter case is folded for hosts, domains and
// attribute names only; names, values and paths compare byte for byte.
#include "http/cookie_jar.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vellumara::internal {

namespace {

// --- small text steps ------------------------------------------------------------

// TrimBlanks: text without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// HasControlByte: a byte that must never reach a header line (tab is allowed).
bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// Lower: ASCII letters folded, byte by byte.
Text Lower(std::string_view text) {
  Text out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// --- domains and paths -----------------------------------------------------------

// IsIpAddress: a host written as numbers, which has no parent domain.
bool IsIpAddress(std::string_view host) {
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// DomainMatch: whether host is domain itself or a host name beneath it.
bool DomainMatch(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.' && !IsIpAddress(host);
}

// PathOnly: the path of a request, without its query or fragment; "/" when
// there is none.
std::string_view PathOnly(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  return path.empty() ? std::string_view("/") : path;
}

// DefaultPath: the folder of the request's path, for a cookie that names no
// path: "/a/b" for "/a/b/c", "/" for "/c".
Text DefaultPath(std::string_view requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return "/";
  const std::size_t lastSlash = requestPath.rfind('/');
  if (lastSlash == 0) return "/";
  return Text(requestPath.substr(0, lastSlash));
}

// PathMatch: whether a cookie of cookiePath goes with a request for
// requestPath: the same path, or a path inside its folder ("/a" and "/a/"
// both serve "/a/b", neither serves "/ab").
bool PathMatch(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

// --- dates -----------------------------------------------------------------------

bool IsDateDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ReadNumber: minDigits to maxDigits digits at token[at], moving at past
// them; nullopt when fewer are there, or a digit follows the last one read.
std::optional<int> ReadNumber(std::string_view token, std::size_t& at, std::size_t minDigits,
                              std::size_t maxDigits) {
  int value = 0;
  std::size_t digits = 0;
  while (at < token.size() && digits < maxDigits && IsDigit(token[at])) {
    value = value * 10 + (token[at] - '0');
    ++at;
    ++digits;
  }
  if (digits < minDigits || (at < token.size() && IsDigit(token[at]))) return std::nullopt;
  return value;
}

// A token that is a number of minDigits..maxDigits digits, anything but a
// digit possibly after it.
std::optional<int> NumberToken(std::string_view token, std::size_t minDigits,
                               std::size_t maxDigits) {
  std::size_t at = 0;
  return ReadNumber(token, at, minDigits, maxDigits);
}

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};

// "10:18:14", each field of one or two digits.
std::optional<TimeOfDay> TimeToken(std::string_view token) {
  std::size_t at = 0;
  int fields[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at >= token.size() || token[at] != ':') return std::nullopt;
      ++at;
    }
    const std::optional<int> field = ReadNumber(token, at, 1, 2);
    if (!field) return std::nullopt;
    fields[i] = *field;
  }
  return TimeOfDay{fields[0], fields[1], fields[2]};
}

// The month that the token's first three letters name, 1..12.
std::optional<int> MonthToken(std::string_view token) {
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  const Text start = Lower(token.substr(0, 3));
  for (int i = 0; i < 12; ++i) {
    if (start == kMonths[i]) return i + 1;
  }
  return std::nullopt;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// DaysSince1970: the day number of a date in the proleptic Gregorian calendar.
long long DaysSince1970(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

// --- reading a Set-Cookie value --------------------------------------------------

constexpr long long kLongAgo = std::numeric_limits<long long>::min();
// About three thousand years: later than any date, and far from overflowing.
constexpr long long kMaxAgeCap = 100'000'000'000LL;

// MaxAgeSeconds: a Max-Age value in seconds; nullopt when it is not an
// optionally negative whole number.
std::optional<long long> MaxAgeSeconds(std::string_view text) {
  const bool negative = text.starts_with('-');
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  long long value = 0;
  for (const char c : digits) {
    value = std::min(kMaxAgeCap, value * 10 + (c - '0'));
  }
  return negative ? -value : value;
}

// The attributes of one Set-Cookie value that matter here; of an attribute
// given twice the last one counts.
struct Attributes {
  std::optional<long long> expires;  // seconds since 1970
  std::optional<long long> maxAge;   // seconds from now
  std::optional<Text> domain;        // lower case, without a leading dot
  std::optional<Text> path;          // only one that begins with "/"
  bool secure = false;
};

void ReadAttribute(std::string_view attribute, Attributes& out) {
  const std::size_t equals = attribute.find('=');
  const Text name = Lower(TrimBlanks(attribute.substr(0, equals)));
  const std::string_view value = equals == std::string_view::npos
                                     ? std::string_view()
                                     : TrimBlanks(attribute.substr(equals + 1));
  if (name == "expires") {
    if (std::optional<long long> date = CookieDate(value)) out.expires = date;
  } else if (name == "max-age") {
    if (std::optional<long long> seconds = MaxAgeSeconds(value)) out.maxAge = seconds;
  } else if (name == "domain") {
    std::string_view domain = value;
    if (domain.starts_with('.')) domain.remove_prefix(1);
    if (!domain.empty() && domain.size() <= kMaxAttributeBytes) out.domain = Lower(domain);
  } else if (name == "path") {
    if (value.size() > kMaxAttributeBytes) return;
    if (value.starts_with('/')) {
      out.path = Text(value);
    } else {
      out.path.reset();  // the default path, as if none were given
    }
  } else if (name == "secure") {
    out.secure = true;
  }
}

Attributes ReadAttributes(std::string_view attributes) {
  Attributes out;
  while (!attributes.empty()) {
    const std::size_t semicolon = attributes.find(';');
    ReadAttribute(attributes.substr(0, semicolon), out);
    if (semicolon == std::string_view::npos) break;
    attributes.remove_prefix(semicolon + 1);
  }
  return out;
}

long long Seconds(CookieClock::time_point time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

bool Expired(const std::optional<long long>& expires, long long now) {
  return expires && *expires <= now;
}

}  // namespace

std::optional<long long> CookieDate(std::string_view date) {
  std::optional<TimeOfDay> time;
  std::optional<int> day, month, year;
  std::size_t at = 0;
  while (at < date.size()) {
    while (at < date.size() && IsDateDelimiter(static_cast<unsigned char>(date[at]))) ++at;
    std::size_t end = at;
    while (end < date.size() && !IsDateDelimiter(static_cast<unsigned char>(date[end]))) ++end;
    const std::string_view token = date.substr(at, end - at);
    at = end;
    if (token.empty()) continue;
    // each token is taken for the first of these it can be that is still missing
    if (!time) {
      time = TimeToken(token);
      if (time) continue;
    }
    if (!day) {
      day = NumberToken(token, 1, 2);
      if (day) continue;
    }
    if (!month) {
      month = MonthToken(token);
      if (month) continue;
    }
    if (!year) year = NumberToken(token, 2, 4);
  }
  if (!time || !day || !month || !year) return std::nullopt;
  int fullYear = *year;
  if (fullYear >= 70 && fullYear <= 99) fullYear += 1900;
  if (fullYear < 70) fullYear += 2000;
  if (fullYear < 1601 || *day < 1 || *day > DaysInMonth(fullYear, *month) || time->hour > 23 ||
      time->minute > 59 || time->second > 59) {
    return std::nullopt;
  }
  return DaysSince1970(fullYear, *month, *day) * 86400 + time->hour * 3600 + time->minute * 60 +
         time->second;
}

void CookieJar::Keep(const CookieSite& from, const std::vector<Text>& setCookies,
                     CookieClock::time_point now) {
  const long long seconds = Seconds(now);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Text& setCookie : setCookies) KeepOne(from, setCookie, seconds);
  if (cookies_.size() > kMaxCookies) Evict(seconds);
}

void CookieJar::KeepOne(const CookieSite& from, std::string_view setCookie, long long now) {
  const std::size_t semicolon = setCookie.find(';');
  const std::string_view pair = setCookie.substr(0, semicolon);
  const std::size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return;
  Cookie cookie;
  cookie.name = TrimBlanks(pair.substr(0, equals));
  cookie.value = TrimBlanks(pair.substr(equals + 1));
  if (cookie.name.empty() || HasControlByte(cookie.name) || HasControlByte(cookie.value) ||
      cookie.name.size() + cookie.value.size() > kMaxCookieBytes) {
    return;
  }
  const Attributes attributes = ReadAttributes(
      semicolon == std::string_view::npos ? std::string_view() : setCookie.substr(semicolon + 1));

  const Text host = Lower(from.host);
  cookie.domain = host;
  if (attributes.domain && *attributes.domain != host) {
    // a single label stands for a whole top-level domain
    if (attributes.domain->find('.') == Text::npos) return;
    if (!DomainMatch(host, *attributes.domain)) return;
    cookie.domain = *attributes.domain;
    cookie.hostOnly = false;
  } else if (attributes.domain) {
    cookie.hostOnly = false;
  }
  cookie.path = attributes.path ? *attributes.path : DefaultPath(PathOnly(from.path));
  cookie.secure = attributes.secure;
  if (cookie.secure && !from.secure) return;
  if (attributes.maxAge) {
    cookie.expires = *attributes.maxAge <= 0 ? kLongAgo : now + *attributes.maxAge;
  } else {
    cookie.expires = attributes.expires;
  }

  cookie.created = ++tick_;
  const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& kept) {
    return kept.name == cookie.name && kept.domain == cookie.domain && kept.path == cookie.path;
  });
  if (same != cookies_.end()) {
    cookie.created = same->created;
    cookies_.erase(same);
  }
  if (Expired(cookie.expires, now)) return;  // a date in the past only deletes
  cookie.lastUsed = ++tick_;
  cookies_.push_back(std::move(cookie));
}

void CookieJar::DropExpired(long long now) {
  std::erase_if(cookies_, [now](const Cookie& cookie) { return Expired(cookie.expires, now); });
}

void CookieJar::Evict(long long now) {
  DropExpired(now);
  if (cookies_.size() <= kMaxCookies) return;
  std::sort(cookies_.begin(), cookies_.end(),
            [](const Cookie& a, const Cookie& b) { return a.lastUsed > b.lastUsed; });
  cookies_.resize(kMaxCookies);
}

Text CookieJar::CookieLineFor(const CookieSite& to, CookieClock::time_point now) {
  const Text host = Lower(to.host);
  const std::string_view path = PathOnly(to.path);
  std::lock_guard<std::mutex> lock(mutex_);
  DropExpired(Seconds(now));
  std::vector<Cookie*> chosen;
  for (Cookie& cookie : cookies_) {
    const bool hostFits =
        cookie.hostOnly ? host == cookie.domain : DomainMatch(host, cookie.domain);
    if (hostFits && PathMatch(path, cookie.path) && (!cookie.secure || to.secure)) {
      chosen.push_back(&cookie);
    }
  }
  std::sort(chosen.begin(), chosen.end(), [](const Cookie* a, const Cookie* b) {
    if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
    return a->created < b->created;
  });
  Text line;
  for (Cookie* cookie : chosen) {
    cookie->lastUsed = ++tick_;
    if (!line.empty()) line += "; ";
    line += cookie->name;
    line += '=';
    line += cookie->value;
  }
  return line;
}

std::size_t CookieJar::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cookies_.size();
}

CookieJar& ProcessCookieJar() {
  static CookieJar* const jar = new CookieJar;
  return *jar;
}

}  // namespace vellumara::internal

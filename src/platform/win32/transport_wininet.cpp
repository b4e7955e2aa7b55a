// One HTTP exchange over WinInet. Each hop opens its internet, connection and
// request handles and closes them, in reverse order, on every path; WinInet
// keeps the connections themselves alive between calls in its process-wide
// pool. Redirects are followed here, one request per hop, so the redirect
// limit and the schemes followed are ours, and only the final response's
// headers and body are kept. WinInet's own cookie handling stays off: it
// would keep lasting cookies in the user's store on disk, and send them, and
// those of the user's own browsing, in later runs. The process's cookie store
// serves instead, on every hop.
//
// Each exchange runs on a thread of its own so that the caller can stop
// waiting; the request handle of the hop under way is shared with the caller,
// which closes it when it gives up, to end the call that waits on it.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "http/cookie_jar.h"
#include "http/request_text.h"
#include "http/transport.h"
#include "http/url.h"
#include "platform/win32/internet_handle.h"
#include "text/threads.h"

namespace vellumara::internal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kReadChunk = 64 * 1024;
constexpr auto kDeadlineGrace = std::chrono::seconds(2);

// --- failures ------------------------------------------------------------------

// The kind of a failed step, and whether another try may help. WinInet
// reports its own codes (12xxx) and, under wine, the socket's (100xx).
std::pair<HttpErrorKind, bool> FailureOf(DWORD code) {
  switch (code) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT:
    case WSAECONNREFUSED:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
      return {HttpErrorKind::kConnect, true};
    case ERROR_INTERNET_TIMEOUT:
    case WSAETIMEDOUT:
      return {HttpErrorKind::kTimeout, true};
    // a kept-alive connection the server has closed fails at once with
    // "connection aborted"; a new try gets a new connection
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:  // closed without a byte of reply
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return {HttpErrorKind::kBrokenReply, true};
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
      return {HttpErrorKind::kTls, false};
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
      return {HttpErrorKind::kBadAddress, false};
    default:
      return {HttpErrorKind::kOther, false};
  }
}

// The system's wording of an error code, WinInet's own where it has one.
std::string ErrorText(DWORD code) {
  char text[512] = {};
  const bool own = code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST;
  const DWORD flags = FORMAT_MESSAGE_IGNORE_INSERTS |
                      (own ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  const HMODULE source = own ? GetModuleHandleW(L"wininet.dll") : nullptr;
  DWORD n = FormatMessageA(flags, source, code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  std::string message(text, n);
  if (message.empty()) message = "WinInet error";
  return message + " (" + std::to_string(code) + ")";
}

void Fail(TransportReply& reply, HttpErrorKind kind, bool transient, std::string error) {
  reply.outcome.kind = kind;
  reply.outcome.transient = transient;
  reply.outcome.error = std::move(error);
}

// FailWithLastError: the step named by `during` failed with the thread's last
// error.
void FailWithLastError(TransportReply& reply, std::string_view during) {
  const DWORD code = GetLastError();
  const auto [kind, transient] = FailureOf(code);
  Fail(reply, kind, transient, std::string(during) + ": " + ErrorText(code));
}

// FailAbandoned: the caller stopped waiting, so the hop goes no further. Nobody
// reads this reply; it only ends the hop.
void FailAbandoned(TransportReply& reply) {
  Fail(reply, HttpErrorKind::kTimeout, true, "the caller stopped waiting");
}

// --- the request handle, shared with the caller ---------------------------------

// The request handle of the hop under way, shared by the thread that carries
// out the exchange and the caller that waits for it. The hop opens it and
// makes its calls with it; when the caller stops waiting, it closes the
// handle, which is how WinInet lets another thread end a call that waits on
// a handle. The handle is closed once, by whichever side lets go of it
// first, and the hop makes no call with it once the caller has given up:
// calls that return at once run with the slot locked, and each call that
// waits on the server begins only while the caller is still there. (A close
// that lands in the instant between that look and the call's start leaves
// the call a closed handle, which WinInet refuses unless it has just handed
// the same value to another exchange: closing from another thread, WinInet's
// own way to cancel, leaves that gap.)
class RequestSlot {
 public:
  // Hold: keeps the hop's newly opened request; false, with the handle
  // closed, when the caller has given up already.
  bool Hold(InternetHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (abandoned_) return false;
    handle_ = std::move(handle);
    return true;
  }

  // Quick: call(handle), for calls that return at once, with the handle kept
  // open meanwhile; false when call returns false, or, with reply failed and
  // call not made, when the caller has given up.
  template <typename Call>
  bool Quick(TransportReply& reply, const Call& call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (abandoned_ || !handle_) {
      FailAbandoned(reply);
      return false;
    }
    return call(handle_.get());
  }

  // Wait: call(handle), a WinInet call that waits on the server, which the
  // caller ends by closing the handle when it gives up; false, with reply
  // failed, when the call fails (in the words of during) or the caller has
  // given up before it.
  template <typename Call>
  bool Wait(TransportReply& reply, std::string_view during, const Call& call) const {
    HINTERNET handle = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (abandoned_ || !handle_) {
        FailAbandoned(reply);
        return false;
      }
      handle = handle_.get();
    }
    if (call(handle)) return true;
    FailWithLastError(reply, during);
    return false;
  }

  bool Abandoned() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return abandoned_;
  }

  // Release: the handle back to the hop, to close when it is done; empty when
  // the caller has closed it.
  InternetHandle Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(handle_);
  }

  // Abandon: the caller stops waiting: the handle is closed and the hop makes
  // no further call. The closing runs on a thread of its own: the last close
  // of a request makes WinInet read what is left of its body for as long as
  // more is at hand. With no thread to be had the handle stays for the hop to
  // close when its call returns.
  void Abandon() {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = true;
    if (!handle_) return;
    auto closing = std::make_shared<InternetHandle>(std::move(handle_));
    if (!StartDetachedThread([closing] { closing->reset(); })) handle_ = std::move(*closing);
  }

 private:
  mutable std::mutex mutex_;
  InternetHandle handle_;
  bool abandoned_ = false;
};

// --- how long the exchange may take ----------------------------------------------

// The exchange's time limits, kept by the thread that carries it out and read
// by the caller that waits for it: the deadline of the whole exchange, and
// when the WinInet call under way that waits on the server must be over.
// WinInet keeps the connect and stall limits itself; this is the backstop for
// a call that waits past them (wine's WinInet was seen to wait for ever).
class Pace {
 public:
  explicit Pace(const HttpLimits& limits)
      : limits_(limits), deadline_(Clock::now() + std::chrono::seconds(limits.totalSeconds)) {
    Step(true);
  }

  // Step: a call that waits on the server begins. It may take the stall
  // limit, and the connect limit too when it may open a connection.
  void Step(bool connects = false) {
    const long seconds = limits_.lowSpeedSeconds + (connects ? limits_.connectTimeoutSeconds : 0);
    std::lock_guard<std::mutex> lock(mutex_);
    stepDeadline_ = Clock::now() + std::chrono::seconds(seconds);
    stepSeconds_ = seconds;
    stepConnects_ = connects;
  }

  Clock::time_point Deadline() const { return deadline_; }
  bool PastDeadline() const { return Clock::now() > deadline_; }
  long TotalSeconds() const { return limits_.totalSeconds; }

  // StepDeadline: when the call under way must be over.
  Clock::time_point StepDeadline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stepDeadline_;
  }
  // StepOverdue: what the call under way waited for in vain, in words.
  std::string StepOverdue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (stepConnects_ ? "no response within " : "no data for ") + std::to_string(stepSeconds_) +
           " s";
  }

 private:
  const HttpLimits limits_;
  const Clock::time_point deadline_;
  mutable std::mutex mutex_;
  Clock::time_point stepDeadline_;
  long stepSeconds_ = 0;
  bool stepConnects_ = false;
};

void FailPastDeadline(TransportReply& reply, const Pace& pace) {
  Fail(reply, HttpErrorKind::kTimeout, true,
       "the exchange took longer than " + std::to_string(pace.TotalSeconds()) + " s");
}

// --- where one hop goes ----------------------------------------------------------

struct Target {
  std::string url;  // as RequestUrl gives it: scheme://host:port/path
  bool secure = false;
  std::string host;
  int port = 80;
  std::string path;  // from "/", percent-encoded as in url
};

// PathOf: the path of a RequestUrl address, from the "/" after the host.
std::string PathOf(const std::string& url) {
  return url.substr(url.find('/', url.find("://") + 3));
}

// TargetOf: the hop to address; nullopt when nothing can be sent there.
std::optional<Target> TargetOf(const Text& address) {
  UrlParts parts = UrlPartsOf(address);
  std::optional<std::string> url = RequestUrl(address, parts);
  if (!url) return std::nullopt;
  Target target;
  target.secure = ToLowerCase(TextLeft(address, 8)) == "https://";
  target.host = std::move(parts.host);
  target.port = parts.port;
  target.path = PathOf(*url);
  target.url = std::move(*url);
  return target;
}

// RedirectTarget: where a Location header sends the hop from `from`; nullopt,
// with the reason in why, for a location that is no http or https address.
std::optional<Target> RedirectTarget(const Target& from, const std::string& location,
                                     std::string& why) {
  std::string combined(location.size() + from.url.size() + 64, '\0');
  DWORD length = static_cast<DWORD>(combined.size());
  if (!InternetCombineUrlA(from.url.c_str(), location.c_str(), combined.data(), &length,
                           ICU_NO_ENCODE)) {
    why = "redirect to an address that cannot be read: " + location;
    return std::nullopt;
  }
  combined.resize(length);
  const Text scheme = ToLowerCase(combined.substr(0, combined.find(':') + 1));
  if (scheme != "http:" && scheme != "https:") {
    why = "redirect to an address that is neither http nor https: " + combined;
    return std::nullopt;
  }
  std::optional<Target> target = TargetOf(combined);
  if (!target) why = "redirect to an address that cannot be sent: " + combined;
  return target;
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// --- one request ---------------------------------------------------------------

const char* Verb(HttpMethod method) {
  switch (method) {
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kHead:
      return "HEAD";
    case HttpMethod::kGet:
      break;
  }
  return "GET";
}

// HasAgentLine: whether the header block names the agent itself, in a line of
// its own beginning "User-Agent:" in any letter case.
bool HasAgentLine(const Text& block) {
  for (std::size_t begin = 0; begin < block.size();) {
    std::size_t end = block.find_first_of("\r\n", begin);
    if (end == Text::npos) end = block.size();
    if (ToLowerCase(block.substr(begin, 11)) == "user-agent:") return true;
    begin = end + 1;
  }
  return false;
}

// OpenSession: the internet handle, with the caller's proxy and the agent.
// A block with an agent line of its own sends that line instead, in its place.
InternetHandle OpenSession(const TransportRequest& request, bool secure) {
  const char* agent = HasAgentLine(request.headerBlock) ? nullptr : request.userAgent.c_str();
  const std::string server = ProxyServer(request.proxy, secure);
  if (server.empty()) {
    return InternetHandle(InternetOpenA(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  }
  // WinInet's own proxy text: the server for plain http, or for every scheme.
  const std::string proxy = secure ? server : "http=" + server;
  return InternetHandle(InternetOpenA(agent, INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), "", 0));
}

DWORD RequestFlags(bool secure) {
  // Fetched from the server, kept out of the cache, never a dialog, the
  // redirects and the cookies left to us.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH |
                INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES;
  if (secure) flags |= INTERNET_FLAG_SECURE;
  return flags;
}

CookieSite SiteOf(const Target& target) {
  return {.host = target.host, .path = target.path, .secure = target.secure};
}

// AddStoredCookies: the Cookie line of the process's store for this hop,
// after the caller's lines; true when there is none to add.
bool AddStoredCookies(HINTERNET request, const Target& target) {
  const Text cookies = ProcessCookieJar().CookieLineFor(SiteOf(target));
  if (cookies.empty()) return true;
  const std::string line = "Cookie: " + cookies;
  return HttpAddRequestHeadersA(request, line.c_str(), static_cast<DWORD>(line.size()),
                                HTTP_ADDREQ_FLAG_ADD) != 0;
}

// SetTimeouts: the connect and stall limits, in milliseconds, on the request
// handle itself (a session's are not passed on everywhere, and WinInet's own
// default is to wait for ever).
bool SetTimeouts(HINTERNET request, const HttpLimits& limits) {
  const auto ms = [](long seconds) {
    return static_cast<DWORD>(std::clamp<long long>(seconds * 1000LL, 1, 0x7FFFFFFF));
  };
  const DWORD connect = ms(limits.connectTimeoutSeconds);
  const DWORD stall = ms(limits.lowSpeedSeconds);
  DWORD value = connect;
  if (!InternetSetOptionA(request, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof value))
    return false;
  value = stall;
  if (!InternetSetOptionA(request, INTERNET_OPTION_SEND_TIMEOUT, &value, sizeof value))
    return false;
  value = stall;
  return InternetSetOptionA(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value) != 0;
}

// QueryText: one piece of the response's headers as text; nullopt when the
// response lacks it, or it is longer than limit.
std::optional<std::string> QueryText(HINTERNET request, DWORD what, std::size_t limit) {
  std::string buffer(1024, '\0');
  for (;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (HttpQueryInfoA(request, what, buffer.data(), &length, nullptr)) {
      buffer.resize(std::min<std::size_t>(length, buffer.size()));
      return buffer;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || length <= buffer.size() ||
        length > limit + 1) {
      return std::nullopt;
    }
    buffer.resize(length);
  }
}

int StatusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD length = sizeof status;
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                      nullptr)) {
    return 0;
  }
  return static_cast<int>(status);
}

// HeaderBlockOf: the status line and headers, CR LF after each, no blank line
// at the end and no NUL; nullopt when longer than kMaxHeaderBytes.
std::optional<Text> HeaderBlockOf(HINTERNET request) {
  std::optional<std::string> raw = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF, kMaxHeaderBytes);
  if (!raw) return std::nullopt;
  Text block;
  block.reserve(raw->size());
  for (const char c : *raw) {
    if (c != '\0') block += c;
  }
  while (block.size() >= 4 && block.ends_with("\r\n\r\n")) block.resize(block.size() - 2);
  if (block.size() > kMaxHeaderBytes) return std::nullopt;
  return block;
}

// DeclaredLength: the Content-Length of the response; -1 when it has none.
long long DeclaredLength(HINTERNET request) {
  std::optional<std::string> text = QueryText(request, HTTP_QUERY_CONTENT_LENGTH, 32);
  if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos ||
      text->size() > 18) {
    return -1;
  }
  return std::stoll(*text);
}

// What the response's headers say about its body.
struct ResponseHead {
  std::optional<std::string> location;  // where a redirect sends the next hop
  long long declared = -1;              // the Content-Length; -1 when none
  bool chunked = false;                 // sent in chunks (Transfer-Encoding: chunked)
  bool html = false;                    // a Content-Type that names HTML
};

// ContainsAsciiNoCase: whether text holds word (lower-case ASCII), its letters
// in any case.
bool ContainsAsciiNoCase(std::string_view text, std::string_view word) {
  const auto same = [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; };
  return std::search(text.begin(), text.end(), word.begin(), word.end(), same) != text.end();
}

// HeadOf: what the headers of the response that arrived on request say.
ResponseHead HeadOf(HINTERNET request) {
  ResponseHead head;
  head.location = QueryText(request, HTTP_QUERY_LOCATION, 64 * 1024);
  head.declared = DeclaredLength(request);
  const std::string coding = QueryText(request, HTTP_QUERY_TRANSFER_ENCODING, 1024).value_or("");
  head.chunked = ContainsAsciiNoCase(coding, "chunked");
  const std::string type = QueryText(request, HTTP_QUERY_CONTENT_TYPE, 1024).value_or("");
  head.html = ContainsAsciiNoCase(type, "html");
  return head;
}

// ReadBody: the whole body into body; false (reply failed) on an error, a
// body over maxBody, the deadline passed or the caller gone. Asks what is
// waiting before each read, so a trickle comes in as it arrives and the
// deadline is seen.
bool ReadBody(const RequestSlot& slot, long long maxBody, Pace& pace, Bytes& body,
              TransportReply& reply) {
  body.clear();
  std::string buffer(kReadChunk, '\0');
  for (;;) {
    DWORD waiting = 0;
    pace.Step();
    if (!slot.Wait(reply, "receiving the body", [&](HINTERNET request) {
          return InternetQueryDataAvailable(request, &waiting, 0, 0) != 0;
        })) {
      return false;
    }
    if (waiting == 0) return true;
    DWORD read = 0;
    if (!slot.Wait(reply, "receiving the body", [&](HINTERNET request) {
          return InternetReadFile(request, buffer.data(), std::min(waiting, kReadChunk), &read) !=
                 0;
        })) {
      return false;
    }
    if (read == 0) return true;
    if (static_cast<long long>(body.size() + read) > maxBody) {
      Fail(reply, HttpErrorKind::kTooLarge, false,
           "response body larger than " + std::to_string(maxBody) + " bytes");
      return false;
    }
    body.insert(body.end(), buffer.data(), buffer.data() + read);
    if (pace.PastDeadline()) {
      FailPastDeadline(reply, pace);
      return false;
    }
  }
}

// BodyWhole: whether body, as WinInet ended it, is all the server sent;
// false, with reply failed, when it was cut short.
//
// WinInet ends a body cut short by a closed connection as if it were whole:
// one that promised a Content-Length is measured against it. A chunked body
// has no length, and its last, empty chunk is the only sign of its end, but
// WinInet may report a connection closed before that chunk, between chunks
// or inside one, as a plain end of data (wine's does, and only a reset comes
// back as an error), and no call of it tells the two apart. So the page
// itself is looked at, which holds wherever WinInet runs: an HTML page sent
// in chunks that holds no "</html>" was cut short. Other chunked bodies are
// taken as they come. The chunks win over a Content-Length sent beside them,
// which is not compared.
bool BodyWhole(const ResponseHead& head, int status, const Bytes& body, TransportReply& reply) {
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  if (head.chunked) {
    const bool page = head.html && status >= 200 && status < 300;
    if (page && !ContainsAsciiNoCase(text, "</html>")) {
      Fail(reply, HttpErrorKind::kBrokenReply, true,
           "the page ended without its </html> after " + std::to_string(body.size()) +
               " bytes: the connection was closed before the last chunk");
      return false;
    }
    return true;
  }
  if (head.declared >= 0 && static_cast<long long>(body.size()) != head.declared) {
    Fail(reply, HttpErrorKind::kBrokenReply, true,
         "response body ended after " + std::to_string(body.size()) + " of " +
             std::to_string(head.declared) + " bytes");
    return false;
  }
  return true;
}

// --- one hop -------------------------------------------------------------------

// What one hop asks and what it came to.
struct Hop {
  Target target;
  HttpMethod method = HttpMethod::kGet;
  const Bytes* body = nullptr;
  ResponseHead head;                    // what the response's headers say
  std::optional<std::string> location;  // set when the response is a redirect to follow
};

// PrepareRequest: the request handle of the hop, opened into slot with the
// time limits and the caller's header lines; false (reply failed) when that
// goes wrong.
bool PrepareRequest(const TransportRequest& request, HINTERNET connection, const Hop& hop,
                    RequestSlot& slot, TransportReply& reply) {
  InternetHandle handle(HttpOpenRequestA(connection, Verb(hop.method), hop.target.path.c_str(),
                                         "HTTP/1.1", nullptr, nullptr,
                                         RequestFlags(hop.target.secure), 0));
  if (!handle) {
    FailWithLastError(reply, "opening the request");
    return false;
  }
  if (!slot.Hold(std::move(handle))) {
    FailAbandoned(reply);
    return false;
  }
  return slot.Quick(reply, [&](HINTERNET opened) {
    if (!SetTimeouts(opened, request.limits)) {
      FailWithLastError(reply, "setting the time limits");
      return false;
    }
    // The header block goes as given, every line added even when one of the
    // same name is there ("accept:" and "Accept:"); WinInet puts the host and
    // the agent before it.
    if (!HttpAddRequestHeadersA(opened, request.headerBlock.c_str(),
                                static_cast<DWORD>(request.headerBlock.size()),
                                HTTP_ADDREQ_FLAG_ADD)) {
      FailWithLastError(reply, "adding the header lines");
      return false;
    }
    if (request.useCookieStore && !AddStoredCookies(opened, hop.target)) {
      FailWithLastError(reply, "adding the cookie line");
      return false;
    }
    return true;
  });
}

// TakeResponseHead: the status and headers of the response that arrived,
// into reply and hop; false (reply failed) when there is none or they are
// too large.
bool TakeResponseHead(const TransportRequest& request, HINTERNET handle, Hop& hop,
                      TransportReply& reply) {
  reply.outcome.status = StatusOf(handle);
  // WinInet takes a connection closed before a status line for a reply of the
  // earliest HTTP, with no status; no server of ours sends one.
  if (reply.outcome.status == 0) {
    Fail(reply, HttpErrorKind::kBrokenReply, true, "the server sent no HTTP response");
    return false;
  }
  std::optional<Text> headers = HeaderBlockOf(handle);
  if (!headers) {
    reply.headers.clear();
    Fail(reply, HttpErrorKind::kTooLarge, false,
         "response headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes");
    return false;
  }
  reply.headers = std::move(*headers);
  hop.head = HeadOf(handle);
  // kept from every response, a redirect's too, as soon as its headers are in
  if (request.useCookieStore) {
    ProcessCookieJar().Keep(SiteOf(hop.target), SetCookieValues(reply.headers));
  }
  return true;
}

// SendHop: opens the request into slot, sends it and takes the response's
// status and headers; false (reply failed) when that goes wrong.
bool SendHop(const TransportRequest& request, HINTERNET connection, RequestSlot& slot, Pace& pace,
             Hop& hop, TransportReply& reply) {
  if (!PrepareRequest(request, connection, hop, slot, reply)) return false;
  void* const data = hop.body->empty() ? nullptr : const_cast<unsigned char*>(hop.body->data());
  pace.Step(true);  // connects, sends and waits for the headers
  const auto send = [&](HINTERNET handle) {
    return HttpSendRequestA(handle, nullptr, 0, data, static_cast<DWORD>(hop.body->size())) != 0;
  };
  if (!slot.Wait(reply, "sending the request", send)) return false;
  return slot.Quick(reply,
                    [&](HINTERNET sent) { return TakeResponseHead(request, sent, hop, reply); });
}

// ReceiveHop: the body of the response SendHop took, or, for a redirect to
// follow, its location (the redirect's own body read and dropped, so the
// connection can serve the next hop).
void ReceiveHop(const TransportRequest& request, const RequestSlot& slot, Pace& pace, Hop& hop,
                TransportReply& reply) {
  const int status = reply.outcome.status;
  const HttpLimits& limits = request.limits;
  if (request.followRedirects && IsRedirectStatus(status) && hop.head.location) {
    hop.location = hop.head.location;
    Bytes dropped;
    if (!ReadBody(slot, limits.maxBodyBytes, pace, dropped, reply)) {
      hop.location.reset();  // a redirect whose body has no end is followed nowhere
    }
    return;
  }
  const bool bodyless = hop.method == HttpMethod::kHead || status == 204 || status == 304 ||
                        (status >= 100 && status < 200);
  if (!bodyless && !hop.head.chunked && hop.head.declared > limits.maxBodyBytes) {
    Fail(reply, HttpErrorKind::kTooLarge, false,
         "response body larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    return;
  }
  Bytes body;
  if (!ReadBody(slot, limits.maxBodyBytes, pace, body, reply)) return;
  if (!bodyless && !BodyWhole(hop.head, status, body, reply)) return;
  reply.body = std::move(body);
}

// CloseAbandoned: closes the handles of a response given up half-way, request
// first. Closing such a request makes WinInet read the rest of the body for
// as long as more is at hand, so a body without end would hold up the caller
// for as long as the server keeps sending: the closing is left to a thread of
// its own.
void CloseAbandoned(InternetHandle request, InternetHandle connection, InternetHandle session) {
  // shared, so that the handles are closed here when no thread can be had
  auto handles = std::make_shared<std::array<InternetHandle, 3>>(
      std::array<InternetHandle, 3>{std::move(request), std::move(connection), std::move(session)});
  auto close = [handles] {
    for (InternetHandle& handle : *handles) handle.reset();
  };
  if (!StartDetachedThread(close)) close();  // no thread to be had: wait here
}

// RunHop: one request and its response, with handles of its own; the
// request's is in slot while the hop runs.
void RunHop(const TransportRequest& request, RequestSlot& slot, Pace& pace, Hop& hop,
            TransportReply& reply) {
  hop.location.reset();
  hop.head = ResponseHead{};
  reply.outcome = HttpOutcome{};
  reply.headers.clear();
  InternetHandle session = OpenSession(request, hop.target.secure);
  if (!session) {
    FailWithLastError(reply, "opening WinInet");
    return;
  }
  reply.started = true;
  InternetHandle connection(InternetConnectA(session.get(), hop.target.host.c_str(),
                                             static_cast<INTERNET_PORT>(hop.target.port), nullptr,
                                             nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    FailWithLastError(reply, "opening the connection");
    return;
  }
  const bool sent = SendHop(request, connection.get(), slot, pace, hop, reply);
  if (sent) ReceiveHop(request, slot, pace, hop, reply);
  InternetHandle handle = slot.Release();  // closed before the connection and the session
  if (sent && reply.outcome.kind != HttpErrorKind::kNone) {
    CloseAbandoned(std::move(handle), std::move(connection), std::move(session));
  }
}

// TransferHops: the exchange, one hop after another.
TransportReply TransferHops(const TransportRequest& request, RequestSlot& slot, Pace& pace) {
  TransportReply reply;
  Hop hop;
  hop.method = request.method;
  hop.body = &request.body;
  hop.target = {.url = request.url,
                .secure = request.secure,
                .host = request.host,
                .port = request.port,
                .path = PathOf(request.url)};
  const Bytes none;
  for (long redirects = 0;; ++redirects) {
    RunHop(request, slot, pace, hop, reply);
    if (!hop.location || slot.Abandoned()) return reply;
    if (redirects == request.limits.maxRedirects) {
      Fail(reply, HttpErrorKind::kOther, false,
           "more than " + std::to_string(request.limits.maxRedirects) + " redirects");
      return reply;
    }
    std::string why;
    std::optional<Target> next = RedirectTarget(hop.target, *hop.location, why);
    if (!next) {
      Fail(reply, HttpErrorKind::kOther, false, why);
      return reply;
    }
    hop.target = std::move(*next);
    // 301, 302 and 303 turn a POST into a GET without a body, as browsers do;
    // 307 and 308 repeat the request as it was.
    const int status = reply.outcome.status;
    if (status != 307 && status != 308) {
      if (hop.method == HttpMethod::kPost) hop.method = HttpMethod::kGet;
      hop.body = &none;
    }
  }
}

// What the thread carrying out an exchange hands back, shared with the caller
// that may stop waiting for it.
struct Handover {
  explicit Handover(const HttpLimits& limits) : pace(limits) {}
  Pace pace;
  RequestSlot slot;  // the request under way, which the caller closes when it gives up
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  TransportReply reply;
};

// GivenUp: the reply of an exchange the caller stopped waiting for.
TransportReply GivenUp(const Pace& pace, Clock::time_point now) {
  TransportReply reply;
  reply.started = true;
  if (now >= pace.Deadline() + kDeadlineGrace) {
    FailPastDeadline(reply, pace);
  } else {
    Fail(reply, HttpErrorKind::kTimeout, true, pace.StepOverdue());
  }
  return reply;
}

}  // namespace

void TransportGlobalInit() {}

// The exchange runs on a thread of its own while the caller waits: up to the
// total limit, and no longer than the connect and stall limits allow the
// WinInet call under way, each with a little more. WinInet ends each hop
// only when the server stops sending, so a server that trickles out its
// headers for ever would keep the call going: past a limit the caller closes
// the request under way, which ends that call, and goes on with a time-out;
// the thread makes no further call and ends as soon as WinInet lets go of
// it. (wine's WinInet reads on after the close, for as long as the server
// sends.)
TransportReply Transfer(const TransportRequest& request) {
  auto handover = std::make_shared<Handover>(request.limits);
  const bool started = StartDetachedThread([handover, request] {
    TransportReply reply = TransferHops(request, handover->slot, handover->pace);
    std::lock_guard<std::mutex> lock(handover->mutex);
    handover->reply = std::move(reply);
    handover->done = true;
    handover->finished.notify_one();
  });
  if (!started) {
    return TransferHops(request, handover->slot, handover->pace);  // no limit but WinInet's
  }
  // The hops keep the limits themselves where WinInet lets them; the grace
  // lets them say so in their own words.
  const Pace& pace = handover->pace;
  const auto giveUpAt = [&pace] {
    return std::min(pace.Deadline(), pace.StepDeadline()) + kDeadlineGrace;
  };
  std::unique_lock<std::mutex> lock(handover->mutex);
  for (;;) {
    if (handover->finished.wait_until(lock, giveUpAt(), [&] { return handover->done; })) {
      return std::move(handover->reply);
    }
    // a step begun while we waited has a later limit of its own
    const Clock::time_point now = Clock::now();
    if (now >= giveUpAt()) {
      lock.unlock();
      handover->slot.Abandon();
      return GivenUp(pace, now);
    }
  }
}

}  // namespace vellumara::internal

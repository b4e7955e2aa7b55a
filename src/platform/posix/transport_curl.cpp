// One HTTP exchange over libcurl. Handles are borrowed from a pool and kept
// between calls, so connections (and the process cookie store) outlive a call.
#include <curl/curl.h>
#include <strings.h>

#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/request_text.h"
#include "http/transport.h"
#include "platform/posix/curl_handle.h"

namespace vellumara::internal {

namespace {

// What comes back over the wire, filled by curl's callbacks.
struct Received {
  long long maxBody = 0;
  Bytes body;
  std::string headers;  // the latest response's status line and headers, CR LF after each
  bool responseArrived = false;
  bool bodyOverCap = false;
  bool headersOverCap = false;

  // A HEAD that carries a body goes out as a custom request, for which curl
  // would wait for a body the server never sends: the transfer is ended at
  // the close of the final response's headers instead.
  bool endAfterHeaders = false;
  bool followRedirects = true;
  int status = 0;            // of the response being read
  bool hasLocation = false;  // ...and whether it named a new location
  bool endedAfterHeaders = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t n = size * count;
  if (static_cast<long long>(received.body.size() + n) > received.maxBody) {
    received.bodyOverCap = true;
    return 0;  // anything but n ends the transfer
  }
  try {
    // as bytes of the body's own type: a char range would be copied a byte
    // at a time
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    received.body.insert(received.body.end(), bytes, bytes + n);
  } catch (...) {
    return 0;  // nothing may unwind through curl
  }
  return n;
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // Every response (a redirect, a 100 Continue, a proxy's answer) starts with
  // its status line; only the final response is kept.
  if (line.starts_with("HTTP/")) {
    received.headers.clear();
    received.body.clear();
    received.responseArrived = true;
    const std::size_t space = line.find(' ');
    received.status = 0;
    if (space != std::string_view::npos) {
      std::from_chars(line.data() + space + 1, line.data() + line.size(), received.status);
    }
    received.hasLocation = false;
  } else if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
    received.hasLocation = true;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) {  // the blank line that ends the block
    const bool followed =
        received.followRedirects && received.hasLocation && IsRedirectStatus(received.status);
    if (received.endAfterHeaders && received.status >= 200 && !followed) {
      received.endedAfterHeaders = true;
      return 0;
    }
    return n;
  }
  if (received.headers.size() + line.size() + 2 > kMaxHeaderBytes) {
    received.headersOverCap = true;
    return 0;
  }
  try {
    for (const char c : line) {
      if (c != '\0') received.headers += c;  // Text holds no NUL
    }
    received.headers += "\r\n";
  } catch (...) {
    return 0;
  }
  return n;
}

// The kind of a failed transfer, and whether another try may help.
std::pair<HttpErrorKind, bool> FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return {HttpErrorKind::kConnect, true};
    case CURLE_OPERATION_TIMEDOUT:
      return {HttpErrorKind::kTimeout, true};
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return {HttpErrorKind::kBrokenReply, true};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return {HttpErrorKind::kTls, false};
    case CURLE_FILESIZE_EXCEEDED:
      return {HttpErrorKind::kTooLarge, false};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return {HttpErrorKind::kBrokenReply, false};
    default:
      return {HttpErrorKind::kOther, false};
  }
}

// The one place where curl's result becomes ours.
void RecordResult(TransportReply& reply, Received& received, const HttpLimits& limits,
                  CURLcode code, long status, const char* errorBuffer) {
  HttpOutcome& outcome = reply.outcome;
  outcome.status = received.responseArrived ? static_cast<int>(status) : 0;
  reply.headers = std::move(received.headers);
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && received.endedAfterHeaders)) {
    reply.body = std::move(received.body);
    return;
  }
  if (received.bodyOverCap || code == CURLE_FILESIZE_EXCEEDED) {
    outcome.kind = HttpErrorKind::kTooLarge;
    outcome.error = "response body larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
  } else if (received.headersOverCap) {
    outcome.kind = HttpErrorKind::kTooLarge;
    outcome.error = "response headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
  } else {
    std::tie(outcome.kind, outcome.transient) = FailureOf(code);
    outcome.error = curl_easy_strerror(code);
    if (errorBuffer[0] != '\0') {
      outcome.error += ": ";
      outcome.error += errorBuffer;
    }
  }
}

// Sets options on one handle and remembers the first one curl refused, so a
// refused option fails the exchange instead of silently changing it.
class Options {
 public:
  explicit Options(CURL* handle) : handle_(handle) {}

  template <typename T>
  void Set(CURLoption option, T value) {
    const CURLcode code = curl_easy_setopt(handle_, option, value);
    if (code != CURLE_OK && failure_ == CURLE_OK) failure_ = code;
  }
  [[nodiscard]] CURLcode failure() const { return failure_; }

 private:
  CURL* handle_;
  CURLcode failure_ = CURLE_OK;
};

// The header lines as curl is to send them. Our "Accept: */*" line stands in
// for curl's own; a caller line that merely mentions "Accept:" must not bring
// curl's back either. No "Expect: 100-continue" before a body: the body goes
// at once. False when out of memory.
bool BuildHeaderList(const TransportRequest& request, CurlList& headers) {
  for (const std::string& line : WireHeaderLines(request.headerBlock)) {
    if (!CurlListAppend(headers, line.c_str())) return false;
  }
  if (!CurlListAppend(headers, "Accept:") || !CurlListAppend(headers, "Expect:")) return false;
  // A redirect's headers end such a HEAD only when curl gives up the
  // connection after them rather than wait for the redirect's body.
  const bool headWithBody = request.method == HttpMethod::kHead && !request.body.empty();
  return !headWithBody || CurlListAppend(headers, "Connection: close");
}

void SetConnection(Options& o, const TransportRequest& request, const std::string& proxyServer,
                   curl_slist* headers, char* errorBuffer) {
  o.Set(CURLOPT_ERRORBUFFER, errorBuffer);
  o.Set(CURLOPT_NOSIGNAL, 1L);
  o.Set(CURLOPT_URL, request.url.c_str());
  o.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  o.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  o.Set(CURLOPT_PATH_AS_IS, 1L);  // the path goes out as the address spells it
  // An empty proxy means none at all: curl must not fall back on http_proxy
  // and the like from the environment, nor on no_proxy.
  o.Set(CURLOPT_PROXY, proxyServer.c_str());
  o.Set(CURLOPT_NOPROXY, "");
  o.Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  o.Set(CURLOPT_USERAGENT, request.userAgent.c_str());
  o.Set(CURLOPT_HTTPHEADER, headers);
  if (!request.limits.caFile.empty()) o.Set(CURLOPT_CAINFO, request.limits.caFile.c_str());
}

void SetLimits(Options& o, const TransportRequest& request) {
  const HttpLimits& limits = request.limits;
  o.Set(CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  o.Set(CURLOPT_MAXREDIRS, limits.maxRedirects);
  o.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  o.Set(CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  o.Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  o.Set(CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  o.Set(CURLOPT_TIMEOUT, limits.totalSeconds);
  o.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
}

void SetReceiving(Options& o, Received& received) {
  o.Set(CURLOPT_WRITEFUNCTION, OnBody);
  o.Set(CURLOPT_WRITEDATA, &received);
  o.Set(CURLOPT_HEADERFUNCTION, OnHeader);
  o.Set(CURLOPT_HEADERDATA, &received);
}

void SetMethod(Options& o, const TransportRequest& request) {
  // Never a body to POSTFIELDS that is a null pointer: curl would then read
  // the body from stdin.
  static const char kNoBody[] = "";
  const Bytes& body = request.body;
  const char* const bodyData = body.empty() ? kNoBody : reinterpret_cast<const char*>(body.data());
  const auto bodySize = static_cast<curl_off_t>(body.size());
  switch (request.method) {
    case HttpMethod::kPost:
      o.Set(CURLOPT_POST, 1L);
      o.Set(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
      o.Set(CURLOPT_POSTFIELDS, bodyData);
      break;
    case HttpMethod::kHead:
      if (body.empty()) {
        o.Set(CURLOPT_NOBODY, 1L);
      } else {
        // NOBODY would drop our body, so the body goes as for a POST under
        // the name HEAD (see Received::endAfterHeaders)
        o.Set(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        o.Set(CURLOPT_POSTFIELDS, bodyData);
        o.Set(CURLOPT_CUSTOMREQUEST, "HEAD");
      }
      break;
    case HttpMethod::kGet:
      o.Set(CURLOPT_HTTPGET, 1L);
      break;
  }
}

}  // namespace

void TransportGlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }

TransportReply Transfer(const TransportRequest& request) {
  TransportReply reply;
  CurlList headers;
  if (!BuildHeaderList(request, headers)) {
    reply.outcome = {.kind = HttpErrorKind::kOther, .error = "out of memory"};
    return reply;
  }
  // The handle is borrowed and given back here, so the whole exchange stays
  // on one thread.
  CurlLease lease = CurlLease::Borrow(request.useCookieStore);
  if (!lease) {
    reply.outcome = {.kind = HttpErrorKind::kOther, .error = "no HTTP handle could be made"};
    return reply;
  }
  reply.started = true;
  Received received;
  received.maxBody = request.limits.maxBodyBytes;
  received.followRedirects = request.followRedirects;
  received.endAfterHeaders = request.method == HttpMethod::kHead && !request.body.empty();
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const std::string proxyServer = ProxyServer(request.proxy, request.secure);

  Options options(lease.get());
  SetConnection(options, request, proxyServer, headers.get(), errorBuffer);
  SetLimits(options, request);
  SetReceiving(options, received);
  SetMethod(options, request);
  CURLcode code = options.failure();
  if (code == CURLE_OK) code = curl_easy_perform(lease.get());
  long status = 0;
  curl_easy_getinfo(lease.get(), CURLINFO_RESPONSE_CODE, &status);
  RecordResult(reply, received, request.limits, code, status, errorBuffer);
  return reply;
}

}  // namespace vellumara::internal

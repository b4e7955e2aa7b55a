// The platform's side of one HTTP exchange: it moves the bytes, nothing more.
// The request routine builds every text that goes out (the address, the agent,
// the header block) and reads everything it needs (cookies, Retry-After) out
// of what comes back, so each platform carries out the same exchange.
//
//   TransportRequest request = ...;
//   TransportReply reply = Transfer(request);
//   if (reply.outcome.kind == HttpErrorKind::kNone) Use(reply.body);
//
// Each platform has its own file behind this header (libcurl on Linux, WinInet
// on Windows). Private to src/http.
#pragma once

#include <string>

#include "http/request.h"
#include "text/text.h"

namespace vellumara::internal {

enum class HttpMethod { kGet, kPost, kHead };

// One exchange, ready to send.
struct TransportRequest {
  std::string url;  // scheme, host, port and path, checked to be safe to send
  Text host;        // the same in parts: lower-case host without port
  int port = 80;
  Text path;            // from "/", percent-encoded where a server needs it
  bool secure = false;  // https
  HttpMethod method = HttpMethod::kGet;
  Text userAgent;
  Text headerBlock;  // the caller's lines and the defaults, joined by CR LF
  Bytes body;        // sent with POST and HEAD
  bool followRedirects = true;
  bool useCookieStore = true;  // false: send no stored cookie and keep none received
  Text proxy;                  // the caller's proxy text; empty: a direct connection
  HttpLimits limits;
};

// What came back.
struct TransportReply {
  bool started = false;  // the library could be set up, so the exchange went ahead
  Bytes body;            // the final response's body; empty unless it arrived whole
  Text headers;          // its status line and headers, CR LF after each, no NUL
  // status, and for a failed exchange its kind, text and whether a retry may
  // help; the request routine adds what follows from the status
  HttpOutcome outcome;
};

// Transfer: carries out the exchange on the calling thread. Never throws.
[[nodiscard]] TransportReply Transfer(const TransportRequest& request);

// TransportGlobalInit: sets up the platform's library once for the process.
void TransportGlobalInit();

// The caps every transport keeps.
inline constexpr std::size_t kMaxHeaderBytes = 1 << 20;

}  // namespace vellumara::internal

// One complete HTTP exchange per call.
//
//   Bytes page = HttpRequest(address);                 // GET, default headers
//   HttpReply chapter = HttpGet(address);              // the same, with its outcome
//   if (chapter.outcome.status != 200) ...
//
// Every failure gives empty Bytes. What a caller sets beyond the address, it
// names in HttpRequestOptions.
// Safe to call from any thread. Called on the window's thread, the transfer runs
// on a helper thread while the window keeps dispatching its events.
#pragma once

#include <string>

#include "text/text.h"

namespace vellumara {

// Why an exchange gave no whole response, or that its response is an error.
enum class HttpErrorKind {
  kNone,         // a whole response arrived, with a status below 400
  kHttpStatus,   // a whole response arrived, with a status of 400 or more
  kBadAddress,   // nothing that can be sent: no host, a bad port, a control byte
  kConnect,      // the name did not resolve, or no connection could be made
  kTimeout,      // connecting, a stall or the whole exchange took too long
  kTooLarge,     // the body or the headers went over their caps
  kTls,          // no secure connection: the certificate is not trusted, or TLS failed
  kBrokenReply,  // the reply was cut short, reset or not HTTP
  kOther,        // anything else: no handle, a refused redirect
};

// What an exchange came to, for callers that must tell the user the truth.
struct HttpOutcome {
  int status = 0;  // HTTP status of the final response; 0 when none arrived
  HttpErrorKind kind = HttpErrorKind::kNone;
  std::string error;           // empty when a response arrived whole; else why not
  bool transient = false;      // worth retrying: connection error, time-out, 408/429/5xx
  int retryAfterSeconds = -1;  // the final response's Retry-After in seconds, -1 when absent
};

// Limits that keep a call from hanging or exhausting memory. The defaults are
// the shipped ones; tests pass shorter ones.
struct HttpLimits {
  long connectTimeoutSeconds = 30;
  long lowSpeedSeconds = 60;  // abort when under 1 byte/s for this long
  long totalSeconds = 600;    // abort an exchange that lasts longer, however it trickles
  long maxRedirects = 10;
  long long maxBodyBytes = 64LL << 20;
  // For tests only: the one certificate authority trusted for https, in place
  // of the system's. Empty: the system's.
  std::string caFile;
};

// What a caller of HttpRequest may set; every member left out keeps its
// default. A pointer member is an in/out variable of the caller: nullptr
// leaves it out, and the routine then works on a temporary.
//
//   Text headers = "Referer: http://book.example/";
//   HttpOutcome outcome;
//   Bytes page = HttpRequest(address, {.requestHeaders = &headers, .outcome = &outcome});
//
// (The empty braces on class members keep GCC from warning about a member a
// designated initializer leaves out.)
struct HttpRequestOptions {
  int method = 0;   // 0 GET, 1 POST, 2 HEAD; anything else GET
  Text postText{};  // the body when *postBytes is empty and the method is not GET
  // Supplied (non-null) means: send it, bypass the process-wide cookie store,
  // and receive the merged cookie text back.
  Text* cookies = nullptr;
  Text* responseCookies = nullptr;  // out: the cookies the response set, "a=1; b=2"
  Text* requestHeaders = nullptr;   // extra header lines in; the whole block as sent out
  // out: the final response's status line and headers, each with CR LF,
  // "Set-Cookie" spelt so whatever the server wrote
  Text* responseHeaders = nullptr;
  bool noRedirect = false;     // true returns a redirect response instead of following it
  Bytes* postBytes = nullptr;  // the body; filled from postText when empty (POST, HEAD)
  Text proxy{};                // proxy server; empty for a direct connection (environment ignored)
  HttpOutcome* outcome = nullptr;  // out: status and error of the exchange
  HttpLimits limits{};
};

// HttpRequest: the response body of one exchange with `address`, as options
// ask. Empty Bytes on failure: no connection, a time-out, a body over the
// cap, a transfer cut short.
[[nodiscard]] Bytes HttpRequest(const Text& address, const HttpRequestOptions& options = {});

// What HttpGet yields.
struct HttpReply {
  Bytes body;  // empty unless a whole response arrived
  HttpOutcome outcome;
};

// HttpGet: a GET of address with the default header block and the process
// cookie store, as both commands fetch every page; the outcome says how it
// went. A narrow form of HttpRequest.
[[nodiscard]] HttpReply HttpGet(const Text& address, const HttpLimits& limits = HttpLimits{});

// HttpGlobalInit: sets up the HTTP library for the process. Call once in main
// before any other thread starts; HttpRequest also calls it on first use.
void HttpGlobalInit();

}  // namespace vellumara

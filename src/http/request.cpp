// One HTTP exchange: the text work shared by every platform, around the
// platform's transport.
#include "http/request.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "http/cookies.h"
#include "http/request_text.h"
#include "http/transport.h"
#include "http/url.h"
#include "text/events.h"

namespace vellumara {

namespace {

using internal::HttpMethod;
using internal::TransportReply;
using internal::TransportRequest;

// How long the window's thread waits between two rounds of its events.
constexpr auto kPumpInterval = std::chrono::milliseconds(5);

bool IsTransientStatus(int status) {
  return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 ||
         status == 504;
}

HttpMethod MethodOf(int method) {
  switch (method) {
    case 1:
      return HttpMethod::kPost;
    case 2:
      return HttpMethod::kHead;
    default:
      return HttpMethod::kGet;  // 0 and anything unknown
  }
}

// Runs the transfer on a helper thread while the window's thread keeps
// dispatching its events, so the window repaints and answers input. A fresh
// thread per call: an event handler may itself start an exchange.
TransportReply TransferWhilePumping(const TransportRequest& request) {
  TransportReply reply;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread helper;
  try {
    helper = std::thread([&] {
      TransportReply result = internal::Transfer(request);
      std::lock_guard<std::mutex> lock(mutex);
      reply = std::move(result);
      done = true;
      finished.notify_one();
    });
  } catch (const std::system_error&) {
    return internal::Transfer(request);  // no thread to be had: block, but do the work
  }
  std::unique_lock<std::mutex> lock(mutex);
  while (!done) {
    lock.unlock();
    PumpEvents();
    lock.lock();
    finished.wait_for(lock, kPumpInterval, [&] { return done; });
  }
  lock.unlock();
  helper.join();
  return reply;
}

TransportReply TransferHere(const TransportRequest& request) {
  return OnEventThread() ? TransferWhilePumping(request) : internal::Transfer(request);
}

// What a whole response's status says, and Retry-After, for the caller.
void CompleteOutcome(TransportReply& reply) {
  HttpOutcome& outcome = reply.outcome;
  outcome.retryAfterSeconds = internal::RetryAfterSeconds(reply.headers);
  if (outcome.kind != HttpErrorKind::kNone) {
    reply.body.clear();
    return;
  }
  outcome.error.clear();
  outcome.transient = IsTransientStatus(outcome.status);
  if (outcome.status >= 400) outcome.kind = HttpErrorKind::kHttpStatus;
}

// The exchange as the transport is to carry it out; nullopt when the address
// names nothing that can be sent.
std::optional<TransportRequest> BuildRequest(const Text& address, HttpMethod method,
                                             const Text& block, const Text& callerHeaders) {
  UrlParts parts = UrlPartsOf(address);
  std::optional<std::string> url = internal::RequestUrl(address, parts);
  if (!url) return std::nullopt;
  TransportRequest request;
  request.url = std::move(*url);
  request.secure = ToLowerCase(TextLeft(address, 8)) == "https://";
  request.host = std::move(parts.host);
  request.port = parts.port;
  request.path = std::move(parts.path);
  request.method = method;
  request.userAgent = internal::RequestUserAgent(callerHeaders);
  request.headerBlock = block;
  return request;
}

// HandBackHeaders: the response headers with "Set-Cookie" respelt, the cookies
// they set and, for a caller with cookies of its own, those merged in.
void HandBackHeaders(const Text& headers, Text* cookies, Text* responseCookies,
                     Text* responseHeaders) {
  if (cookies == nullptr && responseCookies == nullptr && responseHeaders == nullptr) return;
  const Text receivedHeaders = internal::RespellSetCookie(headers);
  if (responseHeaders != nullptr) *responseHeaders = receivedHeaders;
  Text received = internal::ResponseCookies(receivedHeaders);
  if (cookies != nullptr) {
    Text merged = MergeCookies(*cookies, received);
    received = std::move(merged);
  }
  if (responseCookies != nullptr) *responseCookies = received;
}

}  // namespace

void HttpGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { internal::TransportGlobalInit(); });
}

Bytes HttpRequest(const Text& address, const HttpRequestOptions& options) {
  HttpGlobalInit();
  HttpOutcome unused;
  HttpOutcome& result = options.outcome != nullptr ? *options.outcome : unused;
  result = HttpOutcome{};

  const HttpMethod verb = MethodOf(options.method);
  const Text none;
  Text* const cookies = options.cookies;
  Bytes* const postBytes = options.postBytes;
  const Text& callerHeaders = options.requestHeaders != nullptr ? *options.requestHeaders : none;
  const Text block =
      internal::RequestHeaderBlock(address, callerHeaders, cookies != nullptr ? *cookies : none);
  // POST and HEAD send postBytes, or postText when postBytes is empty.
  const bool bodyFromText =
      verb != HttpMethod::kGet && (postBytes == nullptr || postBytes->empty());
  Bytes body;
  if (bodyFromText) {
    body = TextToBytes(options.postText);
  } else if (verb != HttpMethod::kGet) {
    body = *postBytes;
  }

  TransportReply reply;
  if (std::optional<TransportRequest> request = BuildRequest(address, verb, block, callerHeaders)) {
    request->body = body;
    request->followRedirects = !options.noRedirect;
    // The caller's cookies bypass the process store: nothing stored is added
    // and nothing received is kept.
    request->useCookieStore = cookies == nullptr;
    request->proxy = options.proxy;
    request->limits = options.limits;
    reply = TransferHere(*request);
    if (!reply.started) {
      result = reply.outcome;
      return {};  // the library could not be set up: nothing touched
    }
  } else {
    // as good as a name that does not resolve
    reply.outcome = {.kind = HttpErrorKind::kBadAddress,
                     .error = "no server can be reached at this address"};
  }
  CompleteOutcome(reply);

  if (options.requestHeaders != nullptr) *options.requestHeaders = block;
  if (bodyFromText && postBytes != nullptr) *postBytes = std::move(body);
  HandBackHeaders(reply.headers, cookies, options.responseCookies, options.responseHeaders);
  result = reply.outcome;
  return std::move(reply.body);
}

HttpReply HttpGet(const Text& address, const HttpLimits& limits) {
  HttpReply reply;
  reply.body = HttpRequest(address, {.outcome = &reply.outcome, .limits = limits});
  return reply;
}

}  // namespace vellumara

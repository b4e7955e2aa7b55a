#include "http/request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/request_text.h"
#include "http/transport.h"
#include "support/host.h"
#include "support/loopback_server.h"
#include "text/events.h"

namespace vellumara {
namespace {

using test::LoopbackServer;
using test::RawServer;
using test::RecordedRequest;

const Text kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

Text DefaultBlockAfter(const Text& address) {
  return "Accept: */*\r\nReferer: " + address +
         "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
}

// The header lines of a block, each followed by CR LF, as they reach the wire.
Text AsWireLines(const Text& block) { return block + "\r\n"; }

// SentBlock: the request line and the header lines the server read, each
// with CR LF, less the lines the HTTP library adds of its own: one host line,
// the agent line when the agent is the library's (agentLine, else empty), and
// a connection line. Which of those go out, and where, is the library's
// business (curl puts them first, WinInet last); every line of ours must be
// there, in order, as given, and nothing else.
std::string SentBlock(const test::RecordedRequest& request, std::string hostLine,
                      std::string agentLine) {
  std::string block = request.headerBlock.substr(0, request.headerBlock.find("\r\n") + 2);
  for (const std::string& line : request.HeaderLines()) {
    if (!hostLine.empty() && line + "\r\n" == hostLine) {
      hostLine.clear();
    } else if (!agentLine.empty() && line + "\r\n" == agentLine) {
      agentLine.clear();
    } else if (line != "Connection: Keep-Alive") {
      block += line + "\r\n";
    }
  }
  return hostLine.empty() && agentLine.empty() ? block : "missing: " + hostLine + agentLine;
}

// --- the text steps, with literal text --------------------------------------

TEST(RequestTextTest, UserAgentComesFromTheCallerLines) {
  struct Case {
    const char* name;
    Text headers;
    Text agent;
  } const cases[] = {
      {"none given", "", kDefaultAgent},
      {"other lines only", "X-A: 1", kDefaultAgent},
      {"own line", "X-A: 1\r\nUser-Agent:  Bot/2 \r\nX-B: 2", "Bot/2"},
      // the exact-case cut misses a small-letter line; the fallback takes the
      // value after the first colon of the whole text
      {"small letters", "user-agent: Bot/1", "Bot/1"},
      // ...which for several lines runs into the next line; it stops at the
      // line break so that it can never write a header of its own
      {"small letters after another line", "X-A: 1\r\nuser-agent: Bot/1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internal::RequestUserAgent(c.headers), c.agent);
  }
}

TEST(RequestTextTest, AddressBecomesTheUrlCurlFetches) {
  struct Case {
    const char* name;
    Text address;
    std::optional<std::string> url;
  } const cases[] = {
      {"host lower-cased, port and path kept", "http://Site.EXAMPLE:8080/A/b?x=1",
       "http://site.example:8080/A/b?x=1"},
      {"secure default port", "https://site.example", "https://site.example:443/"},
      {"no scheme", "site.example/a", "http://site.example:80/a"},
      // five letters pick the port, the scheme stays plain
      {"host named https...", "httpsrv.example/a", "http://httpsrv.example:443/a"},
      {"dot segments sent as they are", "http://site.example/a/../b",
       "http://site.example:80/a/../b"},
      // a typed book name goes in the query raw; curl would refuse the space
      {"space and GBK bytes escaped", "http://site.example/s?q=\xb6\xa8 x",
       "http://site.example:80/s?q=%B6%A8%20x"},
      // nothing a server could be reached at
      {"empty", "", std::nullopt},
      {"query straight after the host", "http://site.example?x=1", std::nullopt},
      {"port 0", "http://site.example:/a", std::nullopt},
      {"port too large", "http://site.example:70000/a", std::nullopt},
      {"line break in the address", "http://site.example/a\r\nX-Evil: 1", std::nullopt},
      {"GBK host",
       "http://\xb0"
       "A.example/",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internal::RequestUrl(c.address), c.url);
  }
}

TEST(RequestTextTest, HeaderBlockBecomesWireLines) {
  using Lines = std::vector<std::string>;
  // a caller's trailing CR LF leaves an empty line inside the block, which
  // would end the header section early
  EXPECT_EQ(internal::WireHeaderLines("X-A: 1\r\n\r\nAccept: */*"),
            (Lines{"X-A: 1", "Accept: */*"}));
  // curl drops "Name:" with no value; "Name;" still goes out
  EXPECT_EQ(internal::WireHeaderLines("Referer: \r\nX-B: 2"), (Lines{"Referer;", "X-B: 2"}));
  // a lone CR or LF ends a line too, never reaching the wire inside a header
  EXPECT_EQ(internal::WireHeaderLines("A: 1\nB: 2\rC: 3"), (Lines{"A: 1", "B: 2", "C: 3"}));
}

TEST(RequestTextTest, ResponseHeadersGiveCookiesAndRetryAfter) {
  const Text headers = internal::RespellSetCookie(
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nset-cookie: b=2\r\nSET-COOKIE:  c=3 ; "
      "HttpOnly\r\nContent-Length: 0\r\n");
  EXPECT_EQ(headers,
            "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nSet-Cookie:  c=3 ; "
            "HttpOnly\r\nContent-Length: 0\r\n");
  EXPECT_EQ(internal::ResponseCookies(headers), "a=1; b=2; c=3");
  EXPECT_EQ(internal::ResponseCookies("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"), "");
  // the store takes whole values, from lines that are Set-Cookie lines
  EXPECT_EQ(internal::SetCookieValues("HTTP/1.1 200 OK\r\nset-cookie: a=1; Path=/ \r\n"
                                      "X-Set-Cookie: x=1\r\nSet-Cookie:\tb=2\r\nSet-Cookie:\r\n"),
            (std::vector<Text>{"a=1; Path=/", "b=2", ""}));

  struct Case {
    const char* name;
    Text headers;
    int seconds;
  } const cases[] = {
      {"seconds", "HTTP/1.1 503 x\r\nRetry-After: 120\r\n", 120},
      {"small letters, spaces", "HTTP/1.1 429 x\r\nretry-after:  7 \r\n", 7},
      {"date", "HTTP/1.1 503 x\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n", -1},
      {"absent", "HTTP/1.1 503 x\r\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internal::RetryAfterSeconds(c.headers), c.seconds);
  }
}

// --- exchanges with a loopback server ----------------------------------------

// Short limits, so that a test that goes wrong still ends soon; the stall
// limit leaves room for a server thread that a busy machine lets wait.
HttpLimits TestLimits() {
  HttpLimits limits;
  limits.connectTimeoutSeconds = 5;
  limits.lowSpeedSeconds = 3;
  return limits;
}

std::atomic<int> gPumpCalls{0};
std::atomic<std::thread::id> gEventThread{};

void Respond(httplib::Response& res, const std::string& body) {
  res.set_content(body, "text/plain");
}

class HttpRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HttpGlobalInit();
    InstallEventPump(
        {[] { ++gPumpCalls; }, [] { return std::this_thread::get_id() == gEventThread.load(); }});
    server_ = new LoopbackServer;
    httplib::Server& routes = server_->Routes();
    routes.Get("/echo",
               [](const httplib::Request&, httplib::Response& res) { Respond(res, "hello"); });
    routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      Respond(res, req.body);
    });
    // cookies kept under /cookies, so they never reach the other routes
    routes.Get("/cookies/set", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "a=1; path=/cookies");
      res.set_header("set-cookie", "b=2");
      Respond(res, "set");
    });
    routes.Get("/cookies/other", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "c=3");
      Respond(res, "other");
    });
    routes.Get("/cookies/echo",
               [](const httplib::Request&, httplib::Response& res) { Respond(res, "echo"); });
    routes.Get("/cookies/hop", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Set-Cookie", "h=1");
      res.set_header("Location", "/cookies/echo");
      Respond(res, "moved");
    });
    routes.Get("/cookies/long", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Long", std::string(6000, 'x'));
      res.set_header("Set-Cookie", "d=4; path=/cookies");
      Respond(res, "long");
    });
    routes.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      if (left == 0) return Respond(res, "landed");
      res.status = 302;
      res.set_header("Location", "/hop/" + std::to_string(left - 1));
      Respond(res, "moved");
    });
    routes.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/loop");
    });
    routes.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "ftp://127.0.0.1:1/file");
    });
    routes.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      if (res.status == 503) res.set_header("Retry-After", "7");
      Respond(res, "status " + std::string(req.matches[1]));
    });
    routes.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      Respond(res, std::string(std::stoul(req.matches[1]), 'b'));
    });
    routes.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t total = std::stoul(req.matches[1]);
      res.set_chunked_content_provider(
          "text/plain", [total](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
              sink.done();
            } else {
              const std::string piece(std::min<std::size_t>(100, total - offset), 'c');
              sink.write(piece.data(), piece.size());
            }
            return true;
          });
    });
    // answers only once the caller's thread has been seen dispatching events
    routes.Get("/wait-for-pump", [](const httplib::Request&, httplib::Response& res) {
      // a generous bound: a busy machine may let the caller wait
      for (int i = 0; i < 3000 && gPumpCalls.load() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      Respond(res, gPumpCalls.load() >= 3 ? "pumped" : "not pumped");
    });
    // a proxy is asked for the whole address; WinInet under wine writes the
    // default port into it
    for (const char* target : {"http://proxied.invalid/x", "http://proxied.invalid:80/x"}) {
      routes.Get(target, [](const httplib::Request&, httplib::Response& res) {
        Respond(res, "via proxy");
      });
    }
    server_->Start();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    InstallEventPump({});
  }

  static std::string Url(std::string_view path) { return server_->Url(path); }
  static std::string HostLine() {
    return "Host: 127.0.0.1:" + std::to_string(server_->Port()) + "\r\n";
  }

  static LoopbackServer* server_;
};

LoopbackServer* HttpRequestTest::server_ = nullptr;

TEST_F(HttpRequestTest, PlainCallSendsTheDefaultHeaderBlock) {
  const std::string address = Url("/echo");
  EXPECT_EQ(BytesToText(HttpRequest(address)), "hello");
  const Text block = DefaultBlockAfter(address);
  EXPECT_EQ(SentBlock(server_->LastRequest(), HostLine(), "User-Agent: " + kDefaultAgent + "\r\n"),
            "GET /echo HTTP/1.1\r\n" + AsWireLines(block));

  // the caller's variable holds the block afterwards
  Text headers;
  EXPECT_EQ(BytesToText(HttpRequest(address, {.requestHeaders = &headers})), "hello");
  EXPECT_EQ(headers, block);
}

TEST_F(HttpRequestTest, CallerLinesJoinTheBlockAsSent) {
  const std::string address = Url("/echo");
  const Text defaults = DefaultBlockAfter(address);
  const Text afterReferer =
      "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
  struct Case {
    const char* name;
    Text given;
    Text block;  // the given lines and what was added, as sent
    Text agent;  // the one User-Agent line on the wire
  } const cases[] = {
      {"one extra line", "X-A: 1", "X-A: 1\r\n" + defaults, kDefaultAgent},
      // the name test is exact-case, so our Accept comes as well
      {"small-letter accept", "accept: text/html", "accept: text/html\r\n" + defaults,
       kDefaultAgent},
      {"existing referer", "Referer: http://other.example/",
       "Referer: http://other.example/\r\nAccept: */*" + afterReferer, kDefaultAgent},
      // the caller's own agent line goes out instead of ours, in its spelling
      {"own agent", "User-Agent: Bot/2", "User-Agent: Bot/2\r\n" + defaults, "Bot/2"},
      {"small-letter agent", "user-agent: Bot/1", "user-agent: Bot/1\r\n" + defaults, "Bot/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text headers = c.given;
    EXPECT_EQ(BytesToText(HttpRequest(address, {.requestHeaders = &headers})), "hello");
    EXPECT_EQ(headers, c.block);
    const RecordedRequest sent = server_->LastRequest();
    EXPECT_EQ(sent.HeaderCount("User-Agent"), 1);
    EXPECT_EQ(sent.Header("User-Agent"), c.agent);
    const Text ourAgentLine =
        c.agent == kDefaultAgent ? "User-Agent: " + kDefaultAgent + "\r\n" : "";
    EXPECT_EQ(sent.HeaderCount("Host"), 1);
    EXPECT_EQ(SentBlock(sent, HostLine(), ourAgentLine),
              "GET /echo HTTP/1.1\r\n" + AsWireLines(c.block));
  }
}

TEST_F(HttpRequestTest, MethodsAndBodies) {
  struct Case {
    const char* name;
    int method;
    Text postText;
    Text postBytes;  // as given
    const char* verb;
    Text bodySent;
    Text result;
    Text postBytesAfter;
  } const cases[] = {
      // anything but 0..2 is GET, and GET sends no body
      {"method 7", 7, "a=1", "", "GET", "", "hello", ""},
      {"method -1", -1, "a=1", "", "GET", "", "hello", ""},
      {"GET ignores the body", 0, "a=1", "", "GET", "", "hello", ""},
      // the caller's postBytes is filled from postText
      {"POST of postText", 1, "a=1&b=2", "", "POST", "a=1&b=2", "a=1&b=2", "a=1&b=2"},
      {"POST of postBytes", 1, "ignored", std::string("x\0y", 3), "POST", std::string("x\0y", 3),
       std::string("x\0y", 3), std::string("x\0y", 3)},
      {"POST without body", 1, "", "", "POST", "", "", ""},
      // HEAD sends its body like POST, and gets none back
      {"HEAD with body", 2, "q=1", "", "HEAD", "q=1", "", "q=1"},
      {"HEAD without body", 2, "", "", "HEAD", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes postBytes = TextToBytes(c.postBytes);
    HttpOutcome outcome;
    const Bytes result = HttpRequest(
        Url("/echo"),
        {.method = c.method, .postText = c.postText, .postBytes = &postBytes, .outcome = &outcome});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(std::string(result.begin(), result.end()), c.result);
    EXPECT_EQ(std::string(postBytes.begin(), postBytes.end()), c.postBytesAfter);
    const RecordedRequest sent = server_->LastRequest();
    EXPECT_EQ(sent.method, c.verb);
    EXPECT_EQ(sent.body, c.bodySent);
    EXPECT_EQ(sent.HeaderCount("Expect"), 0);
    if (std::string(c.verb) == "POST" || !c.bodySent.empty()) {
      EXPECT_EQ(sent.Header("Content-Length"), std::to_string(c.bodySent.size()));
    } else {
      // no body announced: curl sends no length, WinInet a length of 0
      EXPECT_TRUE(sent.HeaderCount("Content-Length") == 0 || sent.Header("Content-Length") == "0")
          << sent.headerBlock;
    }
  }

  // a body large enough that curl would first ask for "100 Continue" goes at once
  const Text large(2 << 20, 'p');
  // (not as a form: the server would refuse a form that long)
  Text octets = "Content-Type: application/octet-stream";
  EXPECT_EQ(
      HttpRequest(Url("/echo"), {.method = 1, .postText = large, .requestHeaders = &octets}).size(),
      large.size());
  EXPECT_EQ(server_->LastRequest().HeaderCount("Expect"), 0);
  EXPECT_EQ(server_->LastRequest().body.size(), large.size());

  // a HEAD with a body still follows redirects, and ends without waiting for
  // a body that never comes
  HttpOutcome outcome;
  Text responseHeaders;
  EXPECT_TRUE(HttpRequest(Url("/hop/2"), {.method = 2,
                                          .postText = "q=1",
                                          .responseHeaders = &responseHeaders,
                                          .outcome = &outcome,
                                          .limits = TestLimits()})
                  .empty());
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(server_->LastRequest().target, "/hop/0");
  EXPECT_NE(responseHeaders.find("\r\nContent-Length: 6\r\n"), std::string::npos);
}

TEST_F(HttpRequestTest, SuppliedCookiesAreSentAndMerged) {
  // a value becomes a cookie line; one that already is a line goes as it is
  Text cookies = "a=1";
  (void)HttpRequest(Url("/cookies/echo"), {.cookies = &cookies});
  EXPECT_EQ(server_->LastRequest().HeaderCount("Cookie"), 1);
  EXPECT_EQ(server_->LastRequest().Header("Cookie"), "a=1");
  cookies = "Cookie: x=9";
  (void)HttpRequest(Url("/cookies/echo"), {.cookies = &cookies});
  EXPECT_EQ(server_->LastRequest().HeaderCount("Cookie"), 1);
  EXPECT_EQ(server_->LastRequest().Header("Cookie"), "x=9");

  // the response's cookies come first, then the earlier ones they leave
  cookies = "b=0; z=9";
  Text responseCookies = "stale";
  Text responseHeaders;
  EXPECT_EQ(BytesToText(HttpRequest(Url("/cookies/set"), {.cookies = &cookies,
                                                          .responseCookies = &responseCookies,
                                                          .responseHeaders = &responseHeaders})),
            "set");
  EXPECT_EQ(responseCookies, "a=1; b=2; z=9");
  EXPECT_EQ(cookies, "a=1; b=2; z=9");
  EXPECT_EQ(responseHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(responseHeaders.find("\r\nSet-Cookie: a=1; path=/cookies\r\n"), std::string::npos);
  EXPECT_NE(responseHeaders.find("\r\nSet-Cookie: b=2\r\n"), std::string::npos);
  EXPECT_EQ(responseHeaders.find("set-cookie"), std::string::npos);
  // every line ends in CR LF; the blank line that closed the block is not kept
  EXPECT_EQ(responseHeaders.substr(responseHeaders.size() - 2), "\r\n");
  EXPECT_EQ(responseHeaders.find("\r\n\r\n"), std::string::npos);

  // supplied but empty: no cookie line, and still merged
  cookies.clear();
  (void)HttpRequest(Url("/cookies/set"),
                    {.cookies = &cookies, .responseCookies = &responseCookies});
  EXPECT_EQ(server_->LastRequest().HeaderCount("Cookie"), 0);
  EXPECT_EQ(cookies, "a=1; b=2");
  EXPECT_EQ(responseCookies, "a=1; b=2");
}

TEST_F(HttpRequestTest, ProcessCookieStoreServesCallsWithoutCookies) {
  Text responseCookies;
  (void)HttpRequest(Url("/cookies/set"), {.responseCookies = &responseCookies});
  EXPECT_EQ(responseCookies, "a=1; b=2");
  (void)HttpRequest(Url("/cookies/echo"));
  const std::string stored = server_->LastRequest().Header("Cookie");
  EXPECT_NE(stored.find("a=1"), std::string::npos) << stored;
  // b=2 names no path: its default is "/cookies", which holds "/cookies/echo"
  EXPECT_NE(stored.find("b=2"), std::string::npos) << stored;

  // supplied cookies bypass the store both ways: nothing stored is added...
  Text cookies;
  (void)HttpRequest(Url("/cookies/echo"), {.cookies = &cookies});
  EXPECT_EQ(server_->LastRequest().HeaderCount("Cookie"), 0);
  // ...and nothing received is kept
  (void)HttpRequest(Url("/cookies/other"), {.cookies = &cookies});
  EXPECT_EQ(cookies, "c=3");
  (void)HttpRequest(Url("/cookies/echo"));
  EXPECT_EQ(server_->LastRequest().Header("Cookie").find("c=3"), std::string::npos);
}

TEST_F(HttpRequestTest, RedirectHopsKeepAndSendStoredCookies) {
  EXPECT_EQ(BytesToText(HttpRequest(Url("/cookies/hop"))), "echo");
  // the redirect set it; the hop it led to carried it
  EXPECT_EQ(server_->LastRequest().target, "/cookies/echo");
  const std::string sent = server_->LastRequest().Header("Cookie");
  EXPECT_NE(sent.find("h=1"), std::string::npos) << sent;
}

TEST_F(HttpRequestTest, LongResponseHeadersAreCapturedWhole) {
  Text cookies, responseCookies, responseHeaders;
  EXPECT_EQ(BytesToText(HttpRequest(Url("/cookies/long"), {.cookies = &cookies,
                                                           .responseCookies = &responseCookies,
                                                           .responseHeaders = &responseHeaders})),
            "long");
  // WinInet under wine cuts a header line at 4 KB; the rest of the block stays
  if (!test::UnderWine()) {
    EXPECT_GT(responseHeaders.size(), 6000u);
    EXPECT_NE(responseHeaders.find("\r\nX-Long: " + std::string(6000, 'x') + "\r\n"),
              std::string::npos);
  }
  EXPECT_EQ(responseCookies, "d=4");
}

TEST_F(HttpRequestTest, RedirectsFollowedUnlessTurnedOff) {
  HttpOutcome outcome;
  Text responseHeaders;
  EXPECT_EQ(BytesToText(HttpRequest(Url("/hop/3"),
                                    {.responseHeaders = &responseHeaders, .outcome = &outcome})),
            "landed");
  EXPECT_EQ(outcome.status, 200);
  // only the final response's headers remain
  EXPECT_EQ(responseHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(responseHeaders.find("Location"), std::string::npos);

  EXPECT_EQ(BytesToText(HttpRequest(
                Url("/hop/3"),
                {.responseHeaders = &responseHeaders, .noRedirect = true, .outcome = &outcome})),
            "moved");
  EXPECT_EQ(outcome.status, 302);
  EXPECT_NE(responseHeaders.find("\r\nLocation: /hop/2\r\n"), std::string::npos);

  // a loop is given up after ten redirects
  server_->ClearRecords();
  EXPECT_TRUE(HttpRequest(Url("/loop"), {.outcome = &outcome}).empty());
  EXPECT_NE(outcome.error, "");
  EXPECT_EQ(server_->Requests().size(), 11u);

  // only http and https are followed
  EXPECT_TRUE(HttpRequest(Url("/to-ftp"), {.outcome = &outcome}).empty());
  EXPECT_NE(outcome.error, "");
}

TEST_F(HttpRequestTest, ErrorStatusBodiesComeBack) {
  struct Case {
    int status;
    bool transient;
    int retryAfter;
  } const cases[] = {{404, false, -1}, {500, true, -1}, {503, true, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    HttpOutcome outcome;
    const std::string code = std::to_string(c.status);
    EXPECT_EQ(BytesToText(HttpRequest(Url("/status/" + code), {.outcome = &outcome})),
              "status " + code);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.transient, c.transient);
    EXPECT_EQ(outcome.retryAfterSeconds, c.retryAfter);
  }
}

TEST_F(HttpRequestTest, NoServerGivesEmptyBytes) {
  const test::ClosedPort closed;
  // A label over 63 bytes cannot be put into a name query, so the resolver
  // fails it at once without asking any name server: the same answer on every
  // machine, and nothing leaves it.
  const std::string unresolvable = "http://" + std::string(70, 'n') + ".invalid/";
  struct Case {
    const char* name;
    std::string address;
    bool transient;
    HttpErrorKind kind;
  } const cases[] = {
      {"refused port", closed.Url("/"), true, HttpErrorKind::kConnect},
      {"name that never resolves", unresolvable, true, HttpErrorKind::kConnect},
      {"empty address", "", false, HttpErrorKind::kBadAddress},
      {"query taken as part of the host", "http://127.0.0.1?x=1", false,
       HttpErrorKind::kBadAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpOutcome outcome;
    Text requestHeaders, responseHeaders = "stale", responseCookies = "stale";
    const Bytes body = HttpRequest(c.address, {.responseCookies = &responseCookies,
                                               .requestHeaders = &requestHeaders,
                                               .responseHeaders = &responseHeaders,
                                               .outcome = &outcome,
                                               .limits = TestLimits()});
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.error, "");
    EXPECT_EQ(outcome.transient, c.transient);
    EXPECT_EQ(outcome.kind, c.kind);
    // the exchange went ahead as far as it could
    EXPECT_EQ(requestHeaders, DefaultBlockAfter(c.address));
    EXPECT_EQ(responseHeaders, "");
    EXPECT_EQ(responseCookies, "");
  }
}

TEST_F(HttpRequestTest, BodyOverTheCapFails) {
  HttpLimits limits = TestLimits();
  limits.maxBodyBytes = 1000;
  struct Case {
    const char* path;
    std::size_t size;  // 0: the exchange fails
  } const cases[] = {
      {"/bytes/1000", 1000}, {"/bytes/1001", 0}, {"/chunked/1000", 1000}, {"/chunked/5000", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpOutcome outcome;
    const Bytes body = HttpRequest(Url(c.path), {.outcome = &outcome, .limits = limits});
    EXPECT_EQ(body.size(), c.size);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.error.empty(), c.size != 0) << outcome.error;
  }
}

TEST_F(HttpRequestTest, SequentialCallsShareOneConnection) {
  server_->ClearRecords();
  for (int i = 0; i < 4; ++i) (void)HttpRequest(Url("/echo"));
  // from two threads one after the other
  for (int t = 0; t < 2; ++t) {
    std::thread([] {
      for (int i = 0; i < 2; ++i) (void)HttpRequest(Url("/echo"));
    }).join();
  }
  // calls that bring their own cookies, on a handle of their own
  for (int i = 0; i < 3; ++i) {
    Text cookies = "k=" + std::to_string(i);
    (void)HttpRequest(Url("/cookies/echo"), {.cookies = &cookies});
  }
  const std::vector<RecordedRequest> requests = server_->Requests();
  ASSERT_EQ(requests.size(), 11u);
  for (std::size_t i = 1; i < 8; ++i)
    EXPECT_EQ(requests[i].connection, requests[0].connection) << i;
  for (std::size_t i = 9; i < 11; ++i)
    EXPECT_EQ(requests[i].connection, requests[8].connection) << i;
}

TEST_F(HttpRequestTest, EventThreadKeepsDispatchingDuringTheTransfer) {
  gPumpCalls = 0;
  gEventThread = std::this_thread::get_id();
  const Text body = BytesToText(HttpRequest(Url("/wait-for-pump")));
  gEventThread = std::thread::id();
  EXPECT_EQ(body, "pumped");

  // on any other thread the call runs directly and dispatches nothing
  gPumpCalls = 0;
  EXPECT_EQ(BytesToText(HttpRequest(Url("/echo"))), "hello");
  EXPECT_EQ(gPumpCalls.load(), 0);
}

TEST_F(HttpRequestTest, ProxyIsUsedOnlyWhenGiven) {
  const std::string server = "127.0.0.1:" + std::to_string(server_->Port());
  const std::string proxies[] = {server, "https=127.0.0.1:1 http=" + server};
  for (const std::string& proxy : proxies) {
    SCOPED_TRACE(proxy);
    EXPECT_EQ(BytesToText(HttpRequest("http://proxied.invalid/x",
                                      {.proxy = proxy, .limits = TestLimits()})),
              "via proxy");
    const std::string target = server_->LastRequest().target;
    EXPECT_TRUE(target == "http://proxied.invalid/x" || target == "http://proxied.invalid:80/x")
        << target;
  }

  // without one, a proxy named in the environment is not used either; no
  // exemption for 127.0.0.1 may stand in the environment meanwhile, or the
  // proxy would be passed by whatever the code does
  const test::ClosedPort nowhere;
  std::vector<std::unique_ptr<test::ScopedEnv>> environment;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    environment.push_back(std::make_unique<test::ScopedEnv>(name, nowhere.Url("")));
  }
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    environment.push_back(std::make_unique<test::ScopedEnv>(name, std::nullopt));
  }
  EXPECT_EQ(BytesToText(HttpRequest(Url("/echo"), {.limits = TestLimits()})), "hello");
}

// --- servers that misbehave -------------------------------------------------------

TEST(HttpRequestRawTest, BrokenTransfersGiveEmptyBytes) {
  struct Case {
    const char* name;
    RawServer::Script script;
    int status;  // of the response that began, 0 when none did
  } const cases[] = {
      {"stall before any reply",
       [](RawServer& server, int fd, const std::string&) { server.WaitForClose(fd); }, 0},
      {"stall inside the body",
       [](RawServer& server, int fd, const std::string&) {
         RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome");
         server.WaitForClose(fd);
       },
       200},
      {"body cut short",
       [](RawServer&, int fd, const std::string&) {
         RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
       },
       200},
      {"reset inside the body",
       [](RawServer&, int fd, const std::string&) {
         RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this");
         RawServer::Reset(fd);
       },
       200},
      {"closed without a reply", [](RawServer&, int, const std::string&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(c.script);
    HttpOutcome outcome;
    Text responseHeaders;
    const Bytes body = HttpRequest(
        server.Url("/"),
        {.responseHeaders = &responseHeaders, .outcome = &outcome, .limits = TestLimits()});
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.error, "");
    EXPECT_TRUE(outcome.transient);
    // the headers of a response that began are kept, else there are none
    EXPECT_EQ(responseHeaders.empty(), c.status == 0);
  }
}

// A large header block is kept whole (status line and every line with its CR
// LF); one past the cap of 1 MiB fails the exchange instead of growing without
// end. libcurl stops at 300 KiB in all already, and calls that a broken reply,
// so the block kept whole stays under that.
TEST(HttpRequestRawTest, LargeResponseHeadersAreKeptUpToTheCap) {
  if (test::UnderWine()) {
    GTEST_SKIP() << "wine's WinInet keeps the first 128 KiB of response headers and drops the "
                    "rest without a word, so neither case can be seen under it";
  }
  // A header block of exactly `total` bytes as captured, in lines of 8 KiB.
  auto block = [](std::size_t total) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    for (int i = 0; head.size() < total; ++i) {
      const std::string name = "X-Pad-" + std::to_string(i) + ": ";
      const std::size_t room = total - head.size();
      const std::size_t value = std::min<std::size_t>(8192, room - name.size() - 2);
      head += name + std::string(value, 'p') + "\r\n";
    }
    return head;
  };
  struct Case {
    const char* name;
    std::size_t total;
    bool whole;
  } const cases[] = {
      {"256 KiB", 256 << 10, true},
      {"one byte over the cap", internal::kMaxHeaderBytes + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = block(c.total);
    ASSERT_EQ(head.size(), c.total);
    RawServer server([&head](RawServer&, int fd, const std::string&) {
      RawServer::SendAll(fd, head + "\r\nok");
    });
    HttpOutcome outcome;
    Text responseHeaders;
    const Bytes body = HttpRequest(
        server.Url("/"),
        {.responseHeaders = &responseHeaders, .outcome = &outcome, .limits = TestLimits()});
    if (c.whole) {
      EXPECT_EQ(BytesToText(body), "ok");
      EXPECT_EQ(outcome.kind, HttpErrorKind::kNone) << outcome.error;
      EXPECT_TRUE(responseHeaders == head) << responseHeaders.size() << " bytes of headers";
    } else {
      EXPECT_TRUE(body.empty());
      EXPECT_TRUE(outcome.kind == HttpErrorKind::kTooLarge ||
                  outcome.kind == HttpErrorKind::kBrokenReply)
          << outcome.error;
      EXPECT_LT(responseHeaders.size(), internal::kMaxHeaderBytes);
    }
  }
}

// A server that keeps sending header lines never trips the stall limit; only
// the limit on the whole exchange ends the call (else the test never ends).
TEST(HttpRequestRawTest, HeadersThatTrickleForEverEndAtTheTotalLimit) {
  RawServer server([](RawServer& self, int fd, const std::string&) {
    if (!RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\n")) return;
    while (!self.Stopping() && RawServer::SendAll(fd, "X-Drip: y\r\n")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  HttpLimits limits = TestLimits();
  limits.totalSeconds = 2;
  HttpOutcome outcome;
  const Bytes body = HttpRequest(server.Url("/"), {.outcome = &outcome, .limits = limits});
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(outcome.kind, HttpErrorKind::kTimeout) << outcome.error;
  EXPECT_TRUE(outcome.transient);
}

// A chunked body ends with its last, empty chunk. A connection closed before
// it, at a chunk boundary or inside a chunk, cuts the body short, and an HTML
// page cut short never passes for whole. The chunks win over a Content-Length
// beside them.
TEST(HttpRequestRawTest, ChunkedBodies) {
  const std::string html = "Content-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string plain = "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* name;
    std::string reply;                 // everything after the status line
    std::optional<std::string> whole;  // the body, or none for a reply cut short
  } const cases[] = {
      {"a whole page, its end tag in capitals", html + "6\r\n<html>\r\n7\r\n</HTML>\r\n0\r\n\r\n",
       "<html></HTML>"},
      {"a Content-Length beside the chunks",
       "Content-Length: 3\r\n" + html + "6\r\n<html>\r\n7\r\n</html>\r\n0\r\n\r\n",
       "<html></html>"},
      {"plain text, whole, that holds no end tag", plain + "5\r\nhello\r\n0\r\n\r\n", "hello"},
      // a server that closes its side in good order
      {"a page closed at a chunk boundary", html + "6\r\n<html>\r\n", std::nullopt},
      {"a page closed inside a chunk", html + "6\r\n<html>\r\n7\r\n</ht", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server([&c](RawServer&, int fd, const std::string&) {
      RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\n" + c.reply);
    });
    const HttpReply reply = HttpGet(server.Url("/"), TestLimits());
    if (c.whole) {
      EXPECT_EQ(BytesToText(reply.body), *c.whole);
      EXPECT_EQ(reply.outcome.kind, HttpErrorKind::kNone) << reply.outcome.error;
    } else {
      EXPECT_TRUE(reply.body.empty());
      EXPECT_EQ(reply.outcome.kind, HttpErrorKind::kBrokenReply) << reply.outcome.error;
      EXPECT_TRUE(reply.outcome.transient);
    }
  }
}

// AtOnce: the outcomes of n GETs of address made side by side.
std::vector<HttpOutcome> AtOnce(int n, const std::string& address, const HttpLimits& limits) {
  std::vector<HttpOutcome> outcomes(static_cast<std::size_t>(n));
  std::vector<std::thread> callers;
  for (HttpOutcome& outcome : outcomes) {
    callers.emplace_back([&] { outcome = HttpGet(address, limits).outcome; });
  }
  for (std::thread& caller : callers) caller.join();
  return outcomes;
}

// An exchange the caller stopped waiting for ends with it: what the
// exchanges took (threads, connections) is given back within seconds, also
// while the server goes on sending.
TEST(HttpRequestRawTest, AbandonedExchangesGiveBackWhatTheyTook) {
  // Answers: /whole after a moment (so that the callers overlap); any other
  // page with header lines, one every 200 ms, for `seconds` or for ever (0),
  // then a redirect to the next such page.
  const auto answers = [](int seconds) {
    return [seconds](RawServer& self, int fd, const std::string& head) {
      if (head.starts_with("GET /whole ")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RawServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        return;
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      if (!RawServer::SendAll(fd, "HTTP/1.1 302 Found\r\n")) return;
      while (!self.Stopping() && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
        if (!RawServer::SendAll(fd, "X-Drip: y\r\n")) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      RawServer::SendAll(fd, "Location: /next\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    };
  };
  struct Case {
    const char* name;
    int seconds;
  } const cases[] = {
      // only a close of the request under way ends the call
      {"header lines that trickle for ever", 0},
      // each answer ends, and the next begins unless the caller is gone
      {"slow answers that redirect without end", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.seconds == 0 && test::UnderWine()) {
      // wine's WinInet reads on after its request is closed, for as long as
      // the server sends; Windows' ends the call
      continue;
    }
    RawServer server(answers(c.seconds));
    // A larger load answered in full first: what the process sets up once,
    // and what its runtime keeps for threads to come (wine keeps a handle
    // for every thread that ran at one time), is no loss.
    for (const HttpOutcome& outcome : AtOnce(20, server.Url("/whole"), TestLimits())) {
      ASSERT_EQ(outcome.kind, HttpErrorKind::kNone) << outcome.error;
    }
    const int threads = test::ProcessThreadCount();
    const int handles = test::ProcessHandleCount();
    ASSERT_GT(threads, 0);
    ASSERT_GT(handles, 0);

    HttpLimits limits = TestLimits();
    limits.connectTimeoutSeconds = 1;
    limits.lowSpeedSeconds = 1;
    limits.totalSeconds = 1;
    limits.maxRedirects = 100;
    for (const HttpOutcome& outcome : AtOnce(10, server.Url("/slow"), limits)) {
      EXPECT_EQ(outcome.kind, HttpErrorKind::kTimeout) << outcome.error;
    }
    const auto back = [&] {
      return test::ProcessThreadCount() <= threads && test::ProcessHandleCount() <= handles;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!back() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LE(test::ProcessThreadCount(), threads);
    EXPECT_LE(test::ProcessHandleCount(), handles);
  }
}

}  // namespace
}  // namespace vellumara

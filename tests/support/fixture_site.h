// A small novel site on 127.0.0.1 for the command tests: the search service and
// the book pages of tests/fixtures/site. Pages are written in UTF-8 for the
// reader; the book site serves them in code page 936, as the real one does, and
// "{base}" in a page becomes the site's own address.
//
//   FixtureSite site;
//   settings.searchEndpoint = site.Base() + "/cse/search?q=";
//   settings.siteBase = site.Base();
#pragma once

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "text/codepage.h"
#include "text/text.h"

namespace vellumara::test {

// ExpectedBookOne: what the file of the book at /book/1.html must hold.
inline Text ExpectedBookOne() {
  return Utf8ToGbk(
      "测试之书\r\n\r\n"
      "\r\n\r\n第一章 启程\r\n\r\n"
      "    天亮了。\r\n他走出门，  看见远山。\r\n“走吧。”"
      "\r\n\r\n第二章 风雨\r\n\r\n"
      "风雨交加。\r\n\r\n雨停了。\r\n夜深了。"
      "\r\n\r\n第三章 它's 的\r\n\r\n"
      "最后一章。");
}

class FixtureSite {
 public:
  FixtureSite() {
    httplib::Server& routes = server_.Routes();
    routes.Get("/cse/search", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content(Page("search.html"), "text/html; charset=utf-8");
    });
    // A search service that answers only once the test lets it, so something
    // can happen while a search waits; a test that never does gets its reply
    // after two minutes.
    routes.Get("/held/cse/search", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      {
        std::unique_lock lock(mutex_);
        heldArrived_ = true;
        released_.wait_for(lock, std::chrono::minutes(2), [this] { return heldReleased_; });
      }
      res.set_content(Page("search.html"), "text/html; charset=utf-8");
    });
    routes.Get(R"(/book/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      ServeBook(req.path.substr(1), Record(req), res);
    });
    // A book page that answers only once the test lets it, so the keyboard
    // can be tried while an export waits; its catalogue and chapters answer
    // at once.
    routes.Get(R"(/held/book/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const int hits = Record(req);
      {
        std::unique_lock lock(mutex_);
        heldBookArrived_ = true;
        released_.wait_for(lock, std::chrono::minutes(2), [this] { return heldReleased_; });
      }
      ServeBook(req.path.substr(std::string_view("/held/").size()), hits, res);
    });
    server_.Start();
  }

  ~FixtureSite() { ReleaseHeldRequests(); }
  FixtureSite(const FixtureSite&) = delete;
  FixtureSite& operator=(const FixtureSite&) = delete;

  std::string Base() const { return server_.Url(""); }
  // HeldSearchArrived: a request for /held/cse/search is waiting.
  bool HeldSearchArrived() {
    std::lock_guard lock(mutex_);
    return heldArrived_;
  }
  // HeldBookArrived: a request for a page under /held/book/ is waiting.
  bool HeldBookArrived() {
    std::lock_guard lock(mutex_);
    return heldBookArrived_;
  }
  // ReleaseHeldRequests: lets every held request answer, now and later.
  void ReleaseHeldRequests() {
    std::lock_guard lock(mutex_);
    heldReleased_ = true;
    released_.notify_all();
  }
  // Targets requested so far, as they came on the wire (query still encoded).
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  int Record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    targets_.push_back(req.target);
    return ++hits_[req.path];
  }
  // ServeBook: the page file of the book site, its hits-th request.
  void ServeBook(std::string file, int hits, httplib::Response& res) const {
    if (file.ends_with("/")) file += "index.html";
    // A chapter that fails once, then succeeds.
    if (file.find("once500") != std::string::npos && hits == 1) {
      res.status = 500;
      res.set_content("busy", "text/plain");
      return;
    }
    std::string page = Page(file);
    if (page.empty()) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    res.set_content(Utf8ToGbk(page), "text/html; charset=gbk");
  }
  std::string Page(const std::string& file) const {
    std::ifstream in(std::string(VELLUMARA_FIXTURES) + "/site/" + file, std::ios::binary);
    if (!in) return {};
    std::stringstream content;
    content << in.rdbuf();
    std::string page = content.str();
    for (std::size_t at; (at = page.find("{base}")) != std::string::npos;)
      page.replace(at, 6, Base());
    return page;
  }

  std::mutex mutex_;
  std::condition_variable released_;
  bool heldArrived_ = false;
  bool heldBookArrived_ = false;
  bool heldReleased_ = false;
  std::vector<std::string> targets_;
  std::map<std::string, int> hits_;
  test::LoopbackServer server_;  // last: it stops, and its handlers end, before the rest goes
};

}  // namespace vellumara::test

// A second novel site on 127.0.0.1, of another shape than the fixture site:
// UTF-8 pages, the search on the site itself (/search), each book page its own
// catalogue, links relative to their page. The pages and the site file that
// describes the site are in tests/fixtures/site2; "{base}" in either becomes
// the site's own address.
//
//   SecondSite site;
//   test::WriteSiteFile(programDir, site.SiteFile());
//   ... search "星海", export row 0, compare with ExpectedStarBook()
#pragma once

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.h"
#include "text/codepage.h"
#include "text/text.h"

namespace vellumara::test {

// ExpectedStarBookUtf8: the text of the book at /novel/7/ as the site has it,
// in UTF-8: its last chapter links another host and is never asked for.
inline std::string ExpectedStarBookUtf8() {
  return "星海之书\r\n\r\n"
         "\r\n\r\n第一章 出发\r\n\r\n天色微明。\r\n  他上了船😀。\r\n"
         "\r\n\r\n第二章 远航😀\r\n\r\n风起，“帆”满。\r\n"
         "\r\n\r\n第三章 归来𠀀\r\n\r\n他回来了𠀀鿏，€\ue4c6。\r\n"
         "\r\n\r\n尾声\r\n\r\n全书完。"
         "\r\n\r\n别站的章\r\n\r\n（本章获取失败）";
}

// ExpectedStarBookGbk: the same as a code page 936 file holds it: each
// character code page 936 lacks is one "?"; the euro sign is 0x80 and the
// private-use U+E4C6 the user-defined pair A1 40.
inline std::string ExpectedStarBookGbk() {
  return Utf8ToGbk(
             "星海之书\r\n\r\n"
             "\r\n\r\n第一章 出发\r\n\r\n天色微明。\r\n  他上了船?。\r\n"
             "\r\n\r\n第二章 远航?\r\n\r\n风起，“帆”满。\r\n"
             "\r\n\r\n第三章 归来?\r\n\r\n他回来了??，") +
         "\x80\xa1\x40" +
         Utf8ToGbk(
             "。\r\n"
             "\r\n\r\n尾声\r\n\r\n全书完。"
             "\r\n\r\n别站的章\r\n\r\n（本章获取失败）");
}

// ExpectedStarBookAs: the book's file as the site file's encoding ("gbk",
// "gb18030", "utf-8" or "utf-8-bom") writes it.
inline std::string ExpectedStarBookAs(std::string_view encoding) {
  const std::string utf8 = ExpectedStarBookUtf8();
  if (encoding == "gbk") return ExpectedStarBookGbk();
  if (encoding == "gb18030") {
    const Bytes gb18030 = EncodeText(Utf8ToText(utf8), Charset::kGb18030);
    return std::string(gb18030.begin(), gb18030.end());
  }
  return (encoding == "utf-8-bom" ? "\xef\xbb\xbf" : "") + utf8;
}

class SecondSite {
 public:
  SecondSite() {
    server_.Routes().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        targets_.push_back(req.target);
      }
      std::string file = req.path == "/search" ? "search.html" : req.path.substr(1);
      if (file.ends_with("/")) file += "index.html";
      std::string page = File(file);
      // the search page names its last result's author after the name asked
      // for, so a test sees the name come back
      const std::size_t asked = page.find("{kw}");
      if (asked != std::string::npos) page.replace(asked, 4, req.get_param_value("kw"));
      if (page.empty()) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
      }
      res.set_content(page, "text/html; charset=utf-8");
    });
    server_.Start();
  }
  SecondSite(const SecondSite&) = delete;
  SecondSite& operator=(const SecondSite&) = delete;

  std::string Base() const { return server_.Url(""); }
  // SiteFile: the site file that describes this site.
  std::string SiteFile() const { return File("vellumara-site.ini"); }
  // SiteFileWriting: the site file, asking for books in encoding.
  std::string SiteFileWriting(const std::string& encoding) const {
    std::string file = SiteFile();
    file.replace(file.find("encoding = gbk"), 14, "encoding = " + encoding);
    return file;
  }
  // Targets requested so far, as they came on the wire.
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  std::string File(const std::string& name) const {
    if (name.find("..") != std::string::npos) return {};
    std::ifstream in(std::string(VELLUMARA_FIXTURES) + "/site2/" + name, std::ios::binary);
    if (!in) return {};
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    for (std::size_t at; (at = text.find("{base}")) != std::string::npos;)
      text.replace(at, 6, Base());
    return text;
  }

  std::mutex mutex_;
  std::vector<std::string> targets_;
  LoopbackServer server_;  // last: it stops, and its handlers end, before the rest goes
};

}  // namespace vellumara::test

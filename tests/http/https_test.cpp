// Exchanges over https with a loopback server whose certificate the test
// makes itself: trusted, the exchange and a whole export go through; not
// trusted, the exchange fails at once, says why, and is not tried again.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include <gtest/gtest.h>

#include "http/request.h"
#include "scrape/export.h"
#include "support/bytes.h"
#include "support/fake_window.h"
#include "support/scratch_dir.h"

namespace vellumara {
namespace {

namespace fs = std::filesystem;
using test::Gbk;

// MakeCertificate: a self-signed certificate for 127.0.0.1 and its key in dir;
// false when openssl could not make them.
bool MakeCertificate(const fs::path& dir, const std::string& stem) {
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      (dir / (stem + ".key")).string() + "' -out '" + (dir / (stem + ".pem")).string() +
      "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A book of two chapters served over https on 127.0.0.1.
class HttpsSite {
 public:
  HttpsSite(const fs::path& certificate, const fs::path& key)
      : server_(certificate.c_str(), key.c_str()) {
    const auto page = [](std::string body) {
      return [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "text/html; charset=gbk");
      };
    };
    server_.Get("/b/book.html", page(Gbk("<span><a href=\"/b/1.html\">开始阅读</a></span> "
                                         "<a href=\"/b/\">查看目录</a>")));
    server_.Get("/b/", page("<li><a href='/b/1.html'>" + Gbk("第一章") +
                            "<span></span></a></li><li><a href='/b/2.html'>" + Gbk("第二章") +
                            "<span></span></a></li>"));
    server_.Get("/b/1.html", page("<div id=\"nr1\">" + Gbk("一") + "</div>"));
    server_.Get("/b/2.html", page("<div id=\"nr1\">" + Gbk("二") + "</div>"));
    server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++requests_;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~HttpsSite() {
    server_.stop();
    thread_.join();
  }

  [[nodiscard]] std::string Base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] int Requests() const { return requests_; }

 private:
  httplib::SSLServer server_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MakeCertificate(dir_.Root(), "site") || !MakeCertificate(dir_.Root(), "other")) {
      GTEST_SKIP() << "openssl could not make a certificate";
    }
    site_ = std::make_unique<HttpsSite>(dir_.Root() / "site.pem", dir_.Root() / "site.key");
    limits_.caFile = (dir_.Root() / "site.pem").string();
    limits_.connectTimeoutSeconds = 5;
  }

  // ExportTheBook: exports the site's book into the test's folder with
  // limits_, through window.
  ExportReport ExportTheBook(test::FakeWindow& window) const {
    SiteSettings settings;
    settings.siteBase = site_->Base();
    settings.outputDirectory = dir_.Out().string();
    settings.limits = limits_;
    return ExportBook(site_->Base() + "/b/book.html", Gbk("书"), window.controls().编辑框2,
                      settings);
  }

  test::ScratchDir dir_;
  std::unique_ptr<HttpsSite> site_;
  HttpLimits limits_;
};

TEST_F(HttpsTest, ATrustedCertificateCarriesTheExchange) {
  const HttpReply reply = HttpGet(site_->Base() + "/b/1.html", limits_);
  EXPECT_EQ(reply.outcome.kind, HttpErrorKind::kNone) << reply.outcome.error;
  EXPECT_EQ(reply.outcome.status, 200);
  EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()),
            "<div id=\"nr1\">" + Gbk("一") + "</div>");
}

TEST_F(HttpsTest, AnUntrustedCertificateFailsClearlyAndIsNotTriedAgain) {
  limits_.caFile = (dir_.Root() / "other.pem").string();
  const HttpReply reply = HttpGet(site_->Base() + "/b/1.html", limits_);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(reply.outcome.kind, HttpErrorKind::kTls) << reply.outcome.error;
  EXPECT_FALSE(reply.outcome.transient);
  EXPECT_NE(reply.outcome.error.find("certificate"), std::string::npos) << reply.outcome.error;

  // the export gives up on the book page after one try
  test::FakeWindow window;
  const ExportReport report = ExportTheBook(window);
  EXPECT_FALSE(report.written);
  EXPECT_EQ(window.Status(), Gbk("无法获取书籍页面,请稍后重试"));
  EXPECT_EQ(site_->Requests(), 0);  // no request ever got through the handshake
}

TEST_F(HttpsTest, AWholeExportOverHttps) {
  test::FakeWindow window;
  const ExportReport report = ExportTheBook(window);
  EXPECT_TRUE(report.written);
  EXPECT_EQ(test::ReadWholeFile(dir_.Out() / "书.txt"),
            Gbk("书\r\n\r\n\r\n\r\n第一章\r\n\r\n一\r\n\r\n第二章\r\n\r\n二"));
  EXPECT_EQ(site_->Requests(), 4);
}

}  // namespace
}  // namespace vellumara

// The site file at start: where it is found, what the start status says,
// and a build without site addresses that gets its site from the file alone,
// searching and exporting the fixture site through the window without a
// window system.
#include "scrape/site_start.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "scrape/commands.h"
#include "scrape/export.h"
#include "support/bytes.h"
#include "support/fake_window.h"
#include "support/fixture_site.h"
#include "support/host.h"
#include "support/scratch_dir.h"
#include "support/second_site.h"
#include "support/site_files.h"
#include "text/files.h"

namespace vellumara {
namespace {

using test::FakeWindow;
using test::Gbk;
using test::ReadWholeFile;
using test::SameBytes;

// The program's folder and the settings folder of a test, and the settings a
// build without site addresses starts with.
class SiteStartTest : public ::testing::Test {
 protected:
  std::filesystem::path ProgramDir() const { return dir_.Root() / "program"; }
  std::filesystem::path SettingsDir() const { return dir_.Root() / "settings"; }
  SiteSettings Start() const {
    SiteSettings placeholders;  // the build's own addresses lie under .example
    return StartSite(placeholders,
                     SiteFilePlaces(test::Utf8Of(ProgramDir()), test::Utf8Of(SettingsDir())));
  }
  static Text ReadStatus(const std::filesystem::path& file, std::string_view name) {
    return Gbk("已读取站点文件:" + test::Utf8Of(file) + " (" + std::string(name) + ")");
  }

  test::ScratchDir dir_;
};

TEST_F(SiteStartTest, BesideTheProgramFirstThenTheSettingsFolder) {
  // none: the built-in site, and a build without addresses says where a file goes
  SiteSettings settings = Start();
  EXPECT_FALSE(settings.siteFile);
  EXPECT_EQ(settings.startStatus,
            Gbk("本程序未配置小说网站地址,请在程序旁放置站点文件 vellumara-site.ini(见说明)"));
  SiteSettings configured;
  configured.searchEndpoint = "http://127.0.0.1:9/cse/search?q=";
  EXPECT_EQ(StartSite(configured, {}).startStatus, "");

  const std::string file = test::ExampleSiteFile(
      {{"name", "设置里的站"}, {"tries", "5"}, {"give_up_after", "2"}, {"pause_ms", "7"}});
  const auto inSettings = test::WriteSiteFile(SettingsDir(), file);
  settings = Start();
  ASSERT_TRUE(settings.siteFile);
  EXPECT_EQ(settings.siteFile->name, Gbk("设置里的站"));
  EXPECT_EQ(settings.startStatus, ReadStatus(inSettings, "设置里的站"));
  EXPECT_EQ(settings.siteFileProblem, "");
  // the pace goes onto the knobs the commands turn
  EXPECT_EQ(settings.pageTries, 5);
  EXPECT_EQ(settings.maxFailuresInARow, 2);
  EXPECT_EQ(settings.pauseBetweenRequestsMs, 7);

  const auto beside = test::WriteSiteFile(ProgramDir(), test::ExampleSiteFile({{"name", "旁边"}}));
  settings = Start();
  ASSERT_TRUE(settings.siteFile);
  EXPECT_EQ(settings.siteFile->name, Gbk("旁边"));
  EXPECT_EQ(settings.startStatus, ReadStatus(beside, "旁边"));
}

TEST_F(SiteStartTest, AFileThatCannotBeUsedIsTheOnlyOneRead) {
  test::WriteSiteFile(SettingsDir(), test::ExampleSiteFile({}));
  const auto beside = test::WriteSiteFile(ProgramDir(), "[site]\n\nfoo = 1\n");
  const SiteSettings settings = Start();
  EXPECT_FALSE(settings.siteFile);
  const Text problem =
      Gbk("站点文件有误:" + test::Utf8Of(beside) + ",第3行:未知的键 foo(在 [site] 节中)");
  EXPECT_EQ(settings.siteFileProblem, problem);
  EXPECT_EQ(settings.startStatus, problem);
}

TEST(SettingsDirectory, FollowsTheDesktopsRules) {
  if (test::UnderWine()) {
    test::ScopedEnv appData("APPDATA", "C:\\users\\reader\\AppData\\Roaming");
    EXPECT_EQ(SettingsDirectory(), "C:\\users\\reader\\AppData\\Roaming\\Vellumara");
    return;
  }
  {
    test::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(SettingsDirectory(), "/tmp/cfg/vellumara");
  }
  test::ScopedEnv home("HOME", "/home/reader");
  test::ScopedEnv relative("XDG_CONFIG_HOME", "cfg");  // not absolute: not taken
  EXPECT_EQ(SettingsDirectory(), "/home/reader/.config/vellumara");
  test::ScopedEnv none("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(SettingsDirectory(), "/home/reader/.config/vellumara");
}

// --- the fixture site, described by a site file only ---------------------------------

class FixtureBySiteFileTest : public SiteStartTest {
 protected:
  // Settings as the program starts with the file beside it, the pace turned
  // down and books going into the scratch folder.
  SiteSettings StartWith(const std::string& file) {
    test::WriteSiteFile(ProgramDir(), file);
    SiteSettings settings = Start();
    settings.outputDirectory = test::Utf8Of(dir_.Out());
    settings.limits.connectTimeoutSeconds = 5;
    settings.limits.totalSeconds = 20;
    settings.pause = [](std::chrono::milliseconds) {};
    return settings;
  }

  test::FixtureSite site_;
};

TEST_F(FixtureBySiteFileTest, SearchesAndExportsTheBookInEveryEncoding) {
  const std::string utf8 = test::ExpectedBookOneUtf8();
  const struct {
    const char* encoding;
    std::string bytes;
  } cases[] = {
      {"gbk", test::ExpectedBookOne()},
      {"gb18030", test::ExpectedBookOne()},
      {"utf-8", utf8},
      {"utf-8-bom", "\xef\xbb\xbf" + utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    // each a first export: a file of the book would be updated instead
    std::filesystem::remove(dir_.Out() / u8"测试之书.txt");
    const SiteSettings settings =
        StartWith(test::FixtureSiteFile(site_.Base(), {{"encoding", c.encoding}}));
    FakeWindow window;
    AttachCommands(window.controls(), settings);
    EXPECT_EQ(window.Status(), ReadStatus(ProgramDir() / "vellumara-site.ini", "测试站"));
    ASSERT_EQ(window.Search("测试"), 4);
    EXPECT_EQ(window.Cell(0, 0), site_.Base() + "/book/1.html");
    EXPECT_EQ(window.Export(0), Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
    EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / u8"测试之书.txt"), c.bytes));
  }
}

TEST_F(FixtureBySiteFileTest, AFileThatCannotBeUsedAnswersEverythingAndAsksNobody) {
  std::string file = test::FixtureSiteFile(site_.Base(), {{"page_charset", "latin1"}});
  const SiteSettings settings = StartWith(file);
  FakeWindow window;
  AttachCommands(window.controls(), settings);
  const Text problem = window.Status();
  EXPECT_TRUE(problem.starts_with(Gbk("站点文件有误:"))) << GbkToUtf8(problem);
  EXPECT_EQ(window.Search("测试"), 0);
  EXPECT_EQ(window.Status(), problem);
  EXPECT_EQ(window.Export(0), problem);
  EXPECT_TRUE(site_.Targets().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Out()));
}

TEST_F(FixtureBySiteFileTest, BooksGoToTheFolderTheFileNames) {
  std::filesystem::create_directories(ProgramDir() / test::PathFromUtf8("书库"));
  SiteSettings settings = StartWith(test::FixtureSiteFile(site_.Base(), {{"folder", "书库"}}));
  settings.outputDirectory.clear();
  settings.programDirectory = test::Utf8Of(ProgramDir());
  FakeWindow window;
  AttachCommands(window.controls(), settings);
  ASSERT_EQ(window.Search("测试"), 4);
  EXPECT_EQ(window.Export(0), Gbk("书籍:测试之书的所有章节已生成TXT文本在指定目录下"));
  const std::filesystem::path book = ProgramDir() / u8"书库" / u8"测试之书.txt";
  EXPECT_TRUE(SameBytes(ReadWholeFile(book), test::ExpectedBookOne()));
  EXPECT_EQ(window.StatusTip(),
            Utf8ToText(ShownPath(test::Utf8Of(ProgramDir()) + "/书库/测试之书.txt")));
}

TEST_F(FixtureBySiteFileTest, ThePauseKeepsRequestsToTheSiteApart) {
  // the book page, the catalogue and three chapters: four pauses at least
  const SiteSettings settings =
      StartWith(test::FixtureSiteFile(site_.Base(), {{"pause_ms", "150"}}));
  FakeWindow window;
  const auto start = std::chrono::steady_clock::now();
  const ExportReport report = ExportBook(site_.Base() + "/book/1.html", Gbk("测试之书"),
                                         window.controls().编辑框2, settings);
  EXPECT_TRUE(report.written);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4 * 150));
}

// --- a site of another shape, described only by its site file -----------------------

class SecondSiteTest : public SiteStartTest {
 protected:
  void SetUp() override {
    test::WriteSiteFile(ProgramDir(), site_.SiteFile());
    settings_ = Start();
    settings_.outputDirectory = test::Utf8Of(dir_.Out());
    settings_.limits.connectTimeoutSeconds = 5;
    settings_.limits.totalSeconds = 20;
    settings_.pause = [](std::chrono::milliseconds) {};
    AttachCommands(window_.controls(), settings_);
  }

  test::SecondSite site_;
  SiteSettings settings_;
  FakeWindow window_;
};

TEST_F(SecondSiteTest, SearchesOnTheSiteItselfAndResolvesTheLinks) {
  EXPECT_EQ(window_.Status(), ReadStatus(ProgramDir() / "vellumara-site.ini", "第二测试站"));
  ASSERT_EQ(window_.Search("星海"), 3);
  // the name goes out as UTF-8
  EXPECT_EQ(site_.Targets(), std::vector<std::string>{"/search?kw=%E6%98%9F%E6%B5%B7"});
  // "/..." after the base, "novel/8/" against the search page, another host never
  EXPECT_EQ(window_.Cell(0, 0), site_.Base() + "/novel/7/");
  EXPECT_EQ(window_.Cell(1, 0), site_.Base() + "/novel/8/");
  EXPECT_EQ(window_.Cell(2, 0), "");
  EXPECT_EQ(window_.Cell(0, 1), Gbk("星海之书"));  // cleaned of its <b>
  EXPECT_EQ(window_.Cell(0, 2), Gbk("一本在本站搜索的书。"));
  EXPECT_EQ(window_.Cell(0, 3), Gbk("林一"));
  EXPECT_EQ(window_.Cell(1, 2), Gbk("暂无简介"));
  EXPECT_EQ(window_.Cell(2, 3), Gbk("星海"));  // the page names the name asked for
}

// A name typed with a character code page 936 lacks goes out whole, as the
// site asks for it, and is shown back in the list.
TEST_F(SecondSiteTest, TheTypedNameKeepsEveryCharacter) {
  ASSERT_EQ(window_.Search("星海𠀀"), 3);
  EXPECT_EQ(site_.Targets(), std::vector<std::string>{"/search?kw=%E6%98%9F%E6%B5%B7%F0%A0%80%80"});
  // and comes back whole in the list
  EXPECT_EQ(window_.Cell(2, 3), Utf8ToText("星海𠀀"));
}

// Every character of the UTF-8 pages reaches a UTF-8 or GB18030 book; a
// code page 936 book holds each one it lacks as one "?".
TEST_F(SecondSiteTest, ExportsEveryCharacterInEveryEncoding) {
  for (const char* encoding : {"gbk", "gb18030", "utf-8", "utf-8-bom"}) {
    SCOPED_TRACE(encoding);
    test::WriteSiteFile(ProgramDir(), site_.SiteFileWriting(encoding));
    SiteSettings settings = Start();
    settings.outputDirectory = test::Utf8Of(dir_.Out());
    settings.pause = [](std::chrono::milliseconds) {};
    FakeWindow window;
    AttachCommands(window.controls(), settings);
    ASSERT_EQ(window.Search("星海"), 3);
    EXPECT_EQ(window.Cell(0, 1), Gbk("星海之书"));
    (void)window.Export(0);
    EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / u8"星海之书.txt"),
                          test::ExpectedStarBookAs(encoding)));
  }
  // a GB18030 book holds the four-byte characters as GB18030 writes them
  EXPECT_NE(test::ExpectedStarBookAs("gb18030").find("\x95\x32\x82\x36"),
            std::string::npos);  // 𠀀
}

TEST_F(SecondSiteTest, ExportsTheBookPageAsItsOwnCatalogue) {
  ASSERT_EQ(window_.Search("星海"), 3);
  EXPECT_EQ(window_.Export(0), Gbk("书籍:星海之书已生成TXT文本在程序目录下,其中1章获取失败"));
  // byte for byte as code page 936 holds it
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / u8"星海之书.txt"), test::ExpectedStarBookGbk()));
  // the book page once, each chapter on the site once, the one elsewhere never
  const std::vector<std::string> targets = site_.Targets();
  const std::vector<std::string> asked(targets.begin() + 1, targets.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"/novel/7/", "/novel/7/1.html", "/novel/7/2.html",
                                             "/novel/7/3.html", "/novel/7/4.html"}));

  EXPECT_EQ(window_.Export(1), Gbk("该书籍有错误!请更换书籍"));
  EXPECT_EQ(window_.Export(2), Gbk("无法获取书籍页面,请稍后重试"));
}

}  // namespace
}  // namespace vellumara

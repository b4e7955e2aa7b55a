// The two commands through the window without a window system, against the
// fixture site on 127.0.0.1: what the user is told, in order, what the list
// and the file hold, and how retries and lost chapters play out.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scrape/commands.h"
#include "scrape/export.h"
#include "scrape/phrases.h"
#include "scrape/search.h"
#include "support/bytes.h"
#include "support/fake_window.h"
#include "support/faulty_site.h"
#include "support/fixture_site.h"
#include "support/host.h"
#include "support/scratch_dir.h"
#include "support/site_settings.h"

namespace vellumara {
namespace {

using test::ExpectedBookOne;
using test::FakeWindow;
using test::Gbk;
using test::ReadWholeFile;
using test::SameBytes;

class CommandRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = test::LoopbackSettings(site_.Base(), dir_.Out());
    // Retries wait for nothing here; the pauses asked for are kept.
    settings_.pause = [this](std::chrono::milliseconds pause) {
      std::lock_guard lock(mutex_);
      pauses_.push_back(pause);
    };
  }

  // Book: the address of the fixture book n and its name as the list holds it.
  Text BookAddress(int n) const { return site_.Base() + "/book/" + std::to_string(n) + ".html"; }
  int Hits(const std::string& target) {
    const std::vector<std::string> targets = site_.Targets();
    return static_cast<int>(std::count(targets.begin(), targets.end(), target));
  }
  std::vector<std::chrono::milliseconds> Pauses() {
    std::lock_guard lock(mutex_);
    return pauses_;
  }

  test::FixtureSite site_;
  test::ScratchDir dir_;
  SiteSettings settings_;
  FakeWindow window_;
  std::mutex mutex_;
  std::vector<std::chrono::milliseconds> pauses_;
};

TEST_F(CommandRoutinesTest, SearchFillsTheListAndSaysItIsDone) {
  const MainControls c = window_.controls();
  const Text status = SearchNovels(Gbk("测试"), c.超级列表框1, settings_);
  EXPECT_EQ(status, Gbk("搜索完成!"));
  EXPECT_EQ(window_.Statuses(), std::vector<Text>{Gbk("正在搜索中.")});
  ASSERT_EQ(window_.Rows(), 4);
  EXPECT_EQ(window_.Cell(0, 0), BookAddress(1));
  EXPECT_EQ(window_.Cell(0, 1), Gbk("测试之书"));
  EXPECT_EQ(window_.Cell(1, 2), Gbk("暂无简介"));
  EXPECT_EQ(window_.Cell(2, 3), "");
  EXPECT_EQ(window_.Cell(3, 4), "");  // the state column is never filled
}

TEST_F(CommandRoutinesTest, SearchSaysWhenNothingIsFoundOrNoSiteIsSet) {
  const MainControls c = window_.controls();
  settings_.searchEndpoint = site_.Base() + "/none/search?q=";  // a 404 page without results
  EXPECT_EQ(SearchNovels(Gbk("无"), c.超级列表框1, settings_),
            Gbk("搜索失败!搜索服务器返回错误 404"));
  settings_.searchEndpoint = site_.Base() + "/book/1/1.html?q=";  // a page without results
  EXPECT_EQ(SearchNovels(Gbk("无"), c.超级列表框1, settings_),
            Gbk("搜索完成!没有找到与无有关的小说"));
  EXPECT_EQ(window_.Rows(), 0);

  // the build's own placeholder is never asked
  const int before = static_cast<int>(site_.Targets().size());
  EXPECT_EQ(SearchNovels(Gbk("无"), c.超级列表框1, SiteSettings{}),
            Gbk("本程序未配置小说网站地址,请在程序旁放置站点文件 vellumara-site.ini(见说明)"));
  EXPECT_EQ(static_cast<int>(site_.Targets().size()), before);
  EXPECT_FALSE(SiteConfigured("http://search.vellumara.example/cse/search?q="));
  EXPECT_TRUE(SiteConfigured("http://127.0.0.1:8080/cse/search?q="));
}

TEST_F(CommandRoutinesTest, ExportTellsEveryStepAndWritesTheBook) {
  const MainControls c = window_.controls();
  const ExportReport report = ExportBook(BookAddress(1), Gbk("测试之书"), c.编辑框2, settings_);

  EXPECT_TRUE(report.written);
  EXPECT_EQ(report.chapters, 3);
  EXPECT_EQ(report.failedChapters, 0);
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / u8"测试之书.txt"), ExpectedBookOne()));
  // the book went through the buffer, which handed it over whole
  EXPECT_TRUE(SameBytes(window_.Taken(), ExpectedBookOne()));
  EXPECT_TRUE(window_.Buffer().empty());
  EXPECT_EQ(window_.Statuses(), (std::vector<Text>{
                                    Gbk("正在打开书籍:测试之书,请稍候"),
                                    Gbk("已查找到测试之书的所有章节,请等待程序处理"),
                                    Gbk("程序正在解析测试之书的所有章节,请耐心等待"),
                                    Gbk("正在处理 《第一章 启程》"),
                                    Gbk("正在处理 《第二章 风雨》"),
                                    Gbk("正在处理 《第三章 它's 的》"),
                                    Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"),
                                }));
  // done out of total for each chapter, then the bar goes
  EXPECT_EQ(window_.ProgressShown(),
            (std::vector<FakeWindow::Progress>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 0}}));
  EXPECT_EQ(dir_.Written(), std::vector<std::string>{"测试之书.txt"});
}

TEST_F(CommandRoutinesTest, ATransientFailureIsTriedAgainAfterAPause) {
  settings_.firstRetryPauseMs = 1000;
  const MainControls c = window_.controls();
  const ExportReport report = ExportBook(BookAddress(4), Gbk("空格　之书"), c.编辑框2, settings_);

  // once500 answers 500 once, then its page; the 404 and the page without
  // text are lost without a second try
  EXPECT_EQ(report.failedChapters, 2);
  EXPECT_EQ(Hits("/book/4/once500.html"), 2);
  EXPECT_EQ(Hits("/book/4/missing.html"), 1);
  EXPECT_EQ(Pauses(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
  // the wait shows, between the chapter's status and the next one
  const std::vector<Text> statuses = window_.Statuses();
  const auto retry =
      std::find(statuses.begin(), statuses.end(), Gbk("《第四章 重试》获取失败(第1次),1秒后重试"));
  ASSERT_NE(retry, statuses.end());
  EXPECT_EQ(*(retry - 1), Gbk("正在处理 《第四章 重试》"));
  EXPECT_TRUE(window_.Taken().ends_with(Gbk("第四章 重试\r\n\r\n重试后得到的正文。")));
  EXPECT_EQ(window_.Status(), Gbk("书籍:空格　之书已生成TXT文本在程序目录下,其中2章获取失败"));
}

TEST_F(CommandRoutinesTest, AfterLostChaptersInARowTheRestAreNotAskedFor) {
  settings_.maxFailuresInARow = 2;
  const MainControls c = window_.controls();
  // chapter 1 is had, 2 and 3 are lost in a row, so 4 is not asked for
  const ExportReport report = ExportBook(BookAddress(4), Gbk("空格　之书"), c.编辑框2, settings_);
  EXPECT_EQ(report.failedChapters, 3);
  EXPECT_EQ(Hits("/book/4/once500.html"), 0);
  EXPECT_TRUE(window_.Taken().ends_with(Gbk("第四章 重试\r\n\r\n（本章获取失败）")));
  // the chapter not asked for still has its status, then the reason
  const std::vector<Text> statuses = window_.Statuses();
  ASSERT_GE(statuses.size(), 6u);
  EXPECT_EQ(statuses[statuses.size() - 3], Gbk("正在处理 《第四章 重试》"));
  EXPECT_EQ(statuses[statuses.size() - 2], Gbk("网站连续2章无法获取,其余1章不再请求"));
}

TEST_F(CommandRoutinesTest, ExportsThatCannotStartSayWhyAndWriteNothing) {
  struct Case {
    const char* name;
    Text address;
    Text bookName;
    Text status;
  } cases[] = {
      {"book page missing", site_.Base() + "/book/none.html", Gbk("书"),
       Gbk("无法获取书籍页面,请稍后重试")},
      {"book page says Warning", BookAddress(2), Gbk("无简介之书"), Gbk("该书籍有错误!请更换书籍")},
      {"catalogue without chapters", BookAddress(3), Gbk("无作者之书"),
       Gbk("章节目录中没有无作者之书的任何章节,未生成TXT文本")},
  };
  const MainControls c = window_.controls();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ExportReport report = ExportBook(k.address, k.bookName, c.编辑框2, settings_);
    EXPECT_FALSE(report.written);
    EXPECT_EQ(window_.Status(), k.status);
  }
  EXPECT_TRUE(dir_.Written().empty());
}

TEST_F(CommandRoutinesTest, TheButtonsRunTheCommandsAndComeBack) {
  AttachCommands(window_.controls(), settings_);
  ASSERT_EQ(window_.Search("测试"), 4);
  EXPECT_EQ(window_.Status(), Gbk("搜索完成!"));
  EXPECT_EQ(window_.Export(0), Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
  EXPECT_TRUE(window_.Idle());
  // without a row there is nothing to fetch
  const int before = static_cast<int>(site_.Targets().size());
  EXPECT_EQ(window_.Export(-1), Gbk("请先在搜索结果中选择一本书籍"));
  EXPECT_EQ(static_cast<int>(site_.Targets().size()), before);
}

// A title cut from a catalogue that breaks its line still takes one line of
// the tip, so the lines count the chapters.
TEST(LostChaptersTipTest, EachTitleTakesOneLine) {
  EXPECT_EQ(LostChaptersTip({Gbk("第一章\r\n上"), Gbk("第二章\n下")}, 2),
            Gbk("第一章  上\n第二章 下"));
  EXPECT_EQ(LostChaptersTip({}, 0), "");
}

// --- a second export, the place of the file ----------------------------------

class SecondExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = test::LoopbackSettings(site_.Base(), dir_.Out());
    settings_.pageTries = 1;
    book_ = test::TestBook::Make(Gbk("重来之书"), 3);
    book_.Publish(site_);
    site_.Set("/cse/search",
              test::FaultySite::Ok(
                  test::SearchReply(site_.Base() + test::TestBook::BookPath(), {book_.name}),
                  "text/html; charset=utf-8"));
  }
  Text Export(const SiteSettings& settings) {
    return ExportBook(site_.Base() + test::TestBook::BookPath(), book_.name,
                      window_.controls().编辑框2, settings)
                   .written
               ? window_.Status()
               : Text();
  }
  std::filesystem::path BookFile(std::string_view name = "重来之书.txt") const {
    return dir_.Out() / test::PathFromUtf8(name);
  }

  test::FaultySite site_;
  test::ScratchDir dir_;
  SiteSettings settings_;
  test::TestBook book_;
  FakeWindow window_;
};

TEST_F(SecondExportTest, ExportingAgainAsksOnlyForWhatWasLost) {
  const std::string lost = test::TestBook::ChapterPath(2);
  site_.Set(lost, test::FaultySite::Status(503));
  AttachCommands(window_.controls(), settings_);
  ASSERT_EQ(window_.Search("重来"), 1);
  EXPECT_EQ(window_.Export(0), Gbk("书籍:重来之书已生成TXT文本在程序目录下,其中1章获取失败"));
  EXPECT_EQ(window_.Cell(0, 4), Gbk("缺1章"));

  // the site heals; the second export takes the rest from the first one's
  // file and fetches the book page, the catalogue and the lost chapter,
  // and nothing else
  site_.Set(lost, test::FaultySite::Ok(book_.ChapterPage(2)));
  EXPECT_EQ(window_.Export(0), Gbk("书籍:重来之书的所有章节已生成TXT文本在程序目录下"));
  const std::vector<Text> statuses = window_.Statuses();
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), Gbk("书籍:重来之书已有2章,只获取其余1章")),
            statuses.end());
  EXPECT_EQ(window_.Cell(0, 4), Gbk("已生成"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
  EXPECT_EQ(site_.Hits(test::TestBook::BookPath()), 2);
  EXPECT_EQ(site_.Hits(test::TestBook::CataloguePath()), 2);
  EXPECT_EQ(site_.Hits(test::TestBook::ChapterPath(1)), 1);
  EXPECT_EQ(site_.Hits(lost), 1);
  EXPECT_EQ(site_.Hits(test::TestBook::ChapterPath(3)), 1);
}

// The "状态" cell's tip names what an update would fetch.
TEST_F(SecondExportTest, TheStateCellsTipNamesTheLostChapters) {
  AttachCommands(window_.controls(), settings_);
  ASSERT_EQ(window_.Search("重来"), 1);
  // Publish: book on the site, the chapters in lost answering 503.
  auto publish = [this](const test::TestBook& book, const std::set<int>& lost) {
    book.Publish(site_);
    for (const int i : lost)
      site_.Set(test::TestBook::ChapterPath(i), test::FaultySite::Status(503));
  };

  // two lost apart: exactly their titles, in order
  publish(test::TestBook::Make(book_.name, 4), {1, 3});
  window_.Export(0);
  EXPECT_EQ(window_.Cell(0, 4), Gbk("缺2章"));
  EXPECT_EQ(window_.CellTip(0, 4), Gbk("第1章 风\n第3章 风"));

  // an export that writes nothing names nothing
  site_.Set(test::TestBook::BookPath(), test::FaultySite::Status(404));
  window_.Export(0);
  EXPECT_EQ(window_.Cell(0, 4), Gbk("未生成"));
  EXPECT_EQ(window_.CellTip(0, 4), "");

  // 25 lost, the last 15 not even asked for: the first 20, then "…"
  const test::TestBook thirty = test::TestBook::Make(book_.name, 30);
  std::set<int> lost;
  Text tip;
  for (int i = 6; i <= 30; ++i) {
    lost.insert(i);
    if (i <= 25) tip += Gbk("第" + std::to_string(i) + "章 风\n");
  }
  publish(thirty, lost);
  window_.Export(0);
  EXPECT_EQ(window_.Cell(0, 4), Gbk("缺25章"));
  EXPECT_EQ(window_.CellTip(0, 4), tip + "\xA1\xAD");  // …

  // once the book is whole the tip goes
  publish(thirty, {});
  window_.Export(0);
  EXPECT_EQ(window_.Cell(0, 4), Gbk("已生成"));
  EXPECT_EQ(window_.CellTip(0, 4), "");
}

TEST_F(SecondExportTest, AGappyExportGoesBesideACompleteFile) {
  EXPECT_EQ(Export(settings_), Gbk("书籍:重来之书的所有章节已生成TXT文本在程序目录下"));
  // the site adds a fourth chapter that cannot be had
  const test::TestBook longer = test::TestBook::Make(book_.name, 4);
  longer.Publish(site_);
  site_.Set(test::TestBook::ChapterPath(4), test::FaultySite::Status(404));

  EXPECT_EQ(
      Export(settings_),
      Gbk("书籍:重来之书有1章获取失败,已另存为重来之书（不完整）.txt,原有的完整文本未被替换"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile("重来之书（不完整）.txt")), longer.File({4})));
  // a gappy file is no complete one: the next gappy export replaces it
  std::filesystem::remove(BookFile());
  EXPECT_EQ(Export(settings_), Gbk("书籍:重来之书已生成TXT文本在程序目录下,其中1章获取失败"));
  EXPECT_EQ(Export(settings_), Gbk("书籍:重来之书已生成TXT文本在程序目录下,其中1章获取失败"));
}

TEST_F(SecondExportTest, APageThatRepeatsTheChapterBeforeItIsFetchedAgain) {
  using test::FaultySite;
  using test::TestBook;
  // chapter 2 first comes as chapter 1's page; chapter 3 truly repeats 2
  site_.Set(TestBook::ChapterPath(2), FaultySite::Once(FaultySite::Ok(book_.ChapterPage(1)),
                                                       FaultySite::Ok(book_.ChapterPage(2))));
  site_.Set(TestBook::ChapterPath(3), FaultySite::Ok(book_.ChapterPage(2)));
  test::TestBook twins = book_;
  twins.cleaned[2] = twins.cleaned[1];
  EXPECT_EQ(Export(settings_), Gbk("书籍:重来之书的所有章节已生成TXT文本在程序目录下"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), twins.File()));
  EXPECT_EQ(site_.Hits(TestBook::ChapterPath(1)), 1);
  EXPECT_EQ(site_.Hits(TestBook::ChapterPath(2)), 2);
  EXPECT_EQ(site_.Hits(TestBook::ChapterPath(3)), 2);

  // an update: the new chapter 4 first comes as the kept chapter 3's page
  std::filesystem::remove(BookFile());
  book_.Publish(site_);
  Export(settings_);
  const test::TestBook longer = test::TestBook::Make(book_.name, 4);
  longer.Publish(site_);
  site_.Set(TestBook::ChapterPath(4), FaultySite::Once(FaultySite::Ok(longer.ChapterPage(3)),
                                                       FaultySite::Ok(longer.ChapterPage(4))));
  EXPECT_EQ(Export(settings_), Gbk("书籍:重来之书的所有章节已生成TXT文本在程序目录下"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), longer.File()));
  EXPECT_EQ(site_.Hits(TestBook::ChapterPath(3)), 0);
  EXPECT_EQ(site_.Hits(TestBook::ChapterPath(4)), 2);
}

TEST_F(SecondExportTest, AProgramDirectoryThatCannotBeWrittenSendsTheBookToDocuments) {
  SiteSettings settings = settings_;
  settings.outputDirectory.clear();
  settings.programDirectory = test::Utf8Of(dir_.Root() / "no such directory");
  settings.documentsDirectory = test::Utf8Of(dir_.Out());

  EXPECT_EQ(Export(settings), Gbk("书籍:重来之书的所有章节已生成TXT文本在文档目录下"));
  EXPECT_TRUE(SameBytes(ReadWholeFile(BookFile()), book_.File()));
  // the full path, in the platform's own separators, for the reader who looks
  // for the file
  EXPECT_EQ(window_.StatusTip(), Utf8ToGbk(test::Utf8Of(dir_.Out() / u8"重来之书.txt")));
}

}  // namespace
}  // namespace vellumara

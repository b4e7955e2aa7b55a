// The two commands end to end, through the real window (offscreen) and the
// fixture site on 127.0.0.1.
#include <sys/resource.h>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "qt/main_window.h"
#include "scrape/commands.h"
#include "scrape/export.h"
#include "scrape/site_start.h"
#include "support/bytes.h"
#include "support/faulty_site.h"
#include "support/fixture_site.h"
#include "support/host.h"
#include "support/probe_run.h"
#include "support/process_state.h"
#include "support/second_site.h"
#include "support/site_files.h"
#include "support/site_settings.h"
#include "text/codepage.h"
#include "text/files.h"
#include "window_fixture.h"

namespace vellumara {
namespace {

namespace fs = std::filesystem;
using test::ExpectedBookOne;
using test::FixtureSite;
using test::Gbk;
using test::ReadWholeFile;

// The statuses of a search, in order, ending with `last`.
std::vector<Text> SearchStatuses(const Text& last) { return {Gbk("正在搜索中."), last}; }

// The statuses of an export of the book called name (UTF-8) whose chapters got
// as far as their titles (UTF-8), in order, ending with `last`.
std::vector<Text> ExportStatuses(std::string_view name, const std::vector<std::string>& titles,
                                 const Text& last) {
  std::vector<Text> statuses = {Gbk("正在打开书籍:") + Gbk(name) + Gbk(",请稍候"),
                                Gbk("已查找到") + Gbk(name) + Gbk("的所有章节,请等待程序处理"),
                                Gbk("程序正在解析") + Gbk(name) + Gbk("的所有章节,请耐心等待")};
  for (const std::string& title : titles) statuses.push_back(Gbk("正在处理 《" + title + "》"));
  statuses.push_back(last);
  return statuses;
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = fs::temp_directory_path() /
           ("vellumara-commands-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(out_);
    fs::create_directories(out_);
    settings_ = test::LoopbackSettings(site_.Base(), out_);
    settings_.firstRetryPauseMs = 10;
    window_.show();
    window_.状态条1->SetTextObserver([this](int part, const Text& text) {
      if (part == 1) statuses_.push_back(text);
    });
  }
  void TearDown() override { fs::remove_all(out_); }

  void Attach() { AttachCommands(window_.controls(), settings_); }

  // Search: types name into the name box and clicks "搜  索"; the search runs
  // inside the click.
  void Search(const QString& name) { SearchIn(window_, name); }

  Text Cell(int row, int column) {
    return ListCellText(window_.controls().超级列表框1, row, column);
  }
  int Rows() { return window_.超级列表框1->topLevelItemCount(); }

  // Export: selects row (none for -1), clicks "生成TXT" and waits until the
  // worker has enabled both buttons again; whether it did.
  [[nodiscard]] bool Export(int row) { return ExportIn(window_, row); }
  // WaitUntilIdle: runs the window's events until both buttons are enabled;
  // whether they are. The bound only keeps a broken export from hanging.
  [[nodiscard]] bool WaitUntilIdle() {
    return WaitFor([this] { return window_.按钮1->isEnabled() && window_.按钮2->isEnabled(); });
  }
  std::vector<fs::path> Files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(out_)) files.push_back(entry.path());
    return files;
  }
  int BookRequests() {
    int n = 0;
    for (const std::string& t : site_.Targets()) n += t.starts_with("/book/");
    return n;
  }

  FixtureSite site_;
  fs::path out_;
  SiteSettings settings_;
  MainWindow window_;
  std::vector<Text> statuses_;
};

TEST_F(CommandsTest, SearchListsEveryResult) {
  Attach();
  Search(QString::fromUtf8("测试 书"));

  ASSERT_FALSE(site_.Targets().empty());
  EXPECT_EQ(site_.Targets().back(),
            "/cse/search?q=%B2%E2%CA%D4%20%CA%E9&s=8108208238784316788&nsid=&entry=1");
  ASSERT_EQ(Rows(), 4);
  struct Row {
    Text address, name, intro, author;
  } expected[] = {
      {site_.Base() + "/book/1.html", Gbk("测试之书"), Gbk("一本用来测试的书，讲的是一个故事。"),
       Gbk("张三")},
      {site_.Base() + "/book/2.html", Gbk("无简介之书"), Gbk("暂无简介"), Gbk("李四")},
      {site_.Base() + "/book/3.html", Gbk("无作者之书"), Gbk("没有作者的书"), ""},
      // ASCII spaces go, full-width ones stay; an empty introduction counts as none
      {site_.Base() + "/book/4.html", Gbk("空格　之书"), Gbk("暂无简介"), Gbk("王五")},
  };
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(row, 0), expected[row].address);
    EXPECT_EQ(Cell(row, 1), expected[row].name);
    EXPECT_EQ(Cell(row, 2), expected[row].intro);
    EXPECT_EQ(Cell(row, 3), expected[row].author);
    EXPECT_EQ(Cell(row, 4), "");
  }
  EXPECT_EQ(statuses_, SearchStatuses(Gbk("搜索完成!")));
  EXPECT_TRUE(window_.按钮1->isEnabled());

  // a second search shows only its own rows
  Search("x");
  EXPECT_EQ(Rows(), 4);
}

TEST_F(CommandsTest, SearchTellsWhenTheServiceCannotBeAsked) {
  settings_.searchEndpoint = site_.Base() + "/nowhere?q=";
  Attach();
  Search("x");
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(statuses_.back(), Gbk("搜索失败!搜索服务器返回错误 404"));

  const test::ClosedPort closed;
  settings_.searchEndpoint = closed.Url("/cse/search?q=");
  MainWindow other;
  other.状态条1->SetTextObserver([this](int part, const Text& t) {
    if (part == 1) statuses_.push_back(t);
  });
  AttachCommands(other.controls(), settings_);
  other.编辑框1->setText("x");
  other.按钮1->click();
  EXPECT_EQ(statuses_.back(), Gbk("搜索失败!无法连接搜索服务器"));
  EXPECT_TRUE(other.按钮1->isEnabled());
}

TEST_F(CommandsTest, ExportWritesTheBookByteForByte) {
  Attach();
  Search(QString::fromUtf8("测试"));
  statuses_.clear();
  // What the progress bar shows as each chapter's status is shown. The worker
  // does not wait for that status, and the bar shows at most one new value
  // per interval (the latest one given), so a value may lag behind the
  // chapters done or run ahead of the status; the exact values given to it
  // are the fake window's tests.
  struct Shown {
    bool visible;
    int value, maximum;
  };
  std::vector<Shown> progress;
  QProgressBar* bar = window_.状态条1->progressBar();
  window_.状态条1->SetTextObserver([&](int part, const Text& text) {
    if (part != 1) return;
    statuses_.push_back(text);
    if (text.starts_with(Gbk("正在处理"))) {
      progress.push_back({bar->isVisible(), bar->value(), bar->maximum()});
    }
  });
  ASSERT_TRUE(Export(0));

  fs::path file = out_ / "测试之书.txt";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(ReadWholeFile(file), ExpectedBookOne());
  EXPECT_EQ(Files().size(), 1u);  // no temporary file left behind
  EXPECT_EQ(statuses_, ExportStatuses("测试之书", {"第一章 启程", "第二章 风雨", "第三章 它's 的"},
                                      Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下")));
  ASSERT_EQ(progress.size(), 3u);
  int before = 0;
  for (std::size_t i = 0; i < progress.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(progress[i].visible);
    EXPECT_EQ(progress[i].maximum, 3);
    EXPECT_GE(progress[i].value, before);
    EXPECT_LE(progress[i].value, 3);
    before = progress[i].value;
  }
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(CommandsTest, EachExportHoldsOnlyItsOwnBook) {
  Attach();
  Search("x");
  ASSERT_TRUE(Export(0));
  ASSERT_TRUE(Export(3));
  ASSERT_TRUE(Export(0));
  EXPECT_EQ(ReadWholeFile(out_ / "测试之书.txt"), ExpectedBookOne());
  std::string second = ReadWholeFile(out_ / "空格　之书.txt");
  EXPECT_TRUE(second.starts_with(Gbk("空格　之书\r\n\r\n")));
  EXPECT_EQ(second.find(Gbk("测试之书")), std::string::npos);
}

TEST_F(CommandsTest, RefusedOrEmptyBooksWriteNothing) {
  Attach();
  Search("x");

  ASSERT_TRUE(Export(1));  // "Warning" inside other text
  EXPECT_EQ(statuses_.back(), Gbk("该书籍有错误!请更换书籍"));
  ASSERT_TRUE(Export(2));  // only "warning", but the catalogue lists no chapter
  EXPECT_EQ(statuses_.back(), Gbk("章节目录中没有无作者之书的任何章节,未生成TXT文本"));
  EXPECT_TRUE(Files().empty());

  int before = BookRequests();
  ASSERT_TRUE(Export(-1));
  EXPECT_EQ(statuses_.back(), Gbk("请先在搜索结果中选择一本书籍"));
  EXPECT_EQ(BookRequests(), before);
  EXPECT_TRUE(Files().empty());
}

TEST_F(CommandsTest, FailedChaptersLeaveAMarkedGapAndAreCounted) {
  Attach();
  Search("x");
  ASSERT_TRUE(Export(3));
  EXPECT_EQ(ReadWholeFile(out_ / "空格　之书.txt"),
            Gbk("空格　之书\r\n\r\n"
                "\r\n\r\n第一章 正常\r\n\r\n第一章正文。"
                "\r\n\r\n第二章 不存在\r\n\r\n（本章获取失败）"
                "\r\n\r\n第三章 无标记\r\n\r\n（本章获取失败）"
                "\r\n\r\n第四章 重试\r\n\r\n重试后得到的正文。"));
  EXPECT_EQ(statuses_.back(), Gbk("书籍:空格　之书已生成TXT文本在程序目录下,其中2章获取失败"));
  // the row's 状态 names the lost chapters under its outcome
  EXPECT_EQ(window_.超级列表框1->topLevelItem(3)->toolTip(4),
            QString::fromUtf8("缺2章\n第二章 不存在\n第三章 无标记"));
  int missing = 0;
  for (const std::string& t : site_.Targets()) missing += t == "/book/4/missing.html";
  EXPECT_EQ(missing, 1);  // a 404 is not worth a second try
}

TEST_F(CommandsTest, ASiteThatStopsAnsweringIsNotAskedForTheRest) {
  settings_.maxFailuresInARow = 2;
  Attach();
  Search("x");
  // chapter 2 is missing, chapter 3 has no text: the rest is not asked for
  // (losses apart are the export's own tests)
  ASSERT_TRUE(Export(3));
  EXPECT_EQ(statuses_.back(), Gbk("书籍:空格　之书已生成TXT文本在程序目录下,其中3章获取失败"));
  for (const std::string& t : site_.Targets()) EXPECT_NE(t, "/book/4/once500.html");
  EXPECT_TRUE(
      ReadWholeFile(out_ / "空格　之书.txt").ends_with(Gbk("第四章 重试\r\n\r\n（本章获取失败）")));
}

TEST_F(CommandsTest, ADoubleClickStartsOneExport) {
  Attach();
  Search("x");
  statuses_.clear();
  window_.超级列表框1->topLevelItem(0)->setSelected(true);
  window_.按钮2->click();
  // The worker cannot end before this thread answers its first call, so both
  // buttons are seen as the click left them.
  EXPECT_FALSE(window_.按钮1->isEnabled());
  EXPECT_FALSE(window_.按钮2->isEnabled());
  QTest::mouseClick(window_.按钮2, Qt::LeftButton);  // grey: no second export
  window_.按钮2->click();
  ASSERT_TRUE(WaitUntilIdle());

  std::map<std::string, int> asked;
  for (const std::string& t : site_.Targets()) ++asked[t];
  EXPECT_EQ(asked["/book/1.html"], 1);
  EXPECT_EQ(asked["/book/1/"], 1);
  EXPECT_EQ(asked["/book/1/1.html"], 1);
  EXPECT_EQ(statuses_, ExportStatuses("测试之书", {"第一章 启程", "第二章 风雨", "第三章 它's 的"},
                                      Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下")));
}

TEST_F(CommandsTest, AnExportEndingDuringASearchLeavesSearchGrey) {
  settings_.searchEndpoint = site_.Base() + "/held/cse/search?q=";
  Attach();
  // The search service holds its reply until the test lets it go. Meanwhile,
  // with the search still waiting, start an export (no row: it ends at once),
  // look at the buttons once it is over, and only then let the reply come.
  enum class Step { kWaitForSearch, kWaitForExport, kDone };
  Step step = Step::kWaitForSearch;
  bool searchGreyAfterExport = false;
  bool exportEnabledAgain = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (step == Step::kWaitForSearch && site_.HeldSearchArrived()) {
      window_.按钮2->click();
      step = Step::kWaitForExport;
    } else if (step == Step::kWaitForExport && !statuses_.empty() &&
               statuses_.back() == Gbk("请先在搜索结果中选择一本书籍") &&
               window_.按钮2->isEnabled()) {
      searchGreyAfterExport = !window_.按钮1->isEnabled();
      exportEnabledAgain = window_.按钮2->isEnabled();
      step = Step::kDone;
      site_.ReleaseHeldRequests();
    }
  });
  watch.start(5);
  Search("x");
  watch.stop();
  site_.ReleaseHeldRequests();  // should the steps not have come about
  EXPECT_EQ(step, Step::kDone);
  EXPECT_TRUE(searchGreyAfterExport);
  EXPECT_TRUE(exportEnabledAgain);
  EXPECT_EQ(Rows(), 4);
  EXPECT_TRUE(WaitUntilIdle());
}

// --- the keyboard after a click ----------------------------------------------

class KeyboardTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    Attach();
    window_.SetClosedHook([this] { ++closed_; });
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  static QWidget* Focus() { return QApplication::focusWidget(); }
  // TabTo: Tab until the focus is on target; whether it got there within one
  // round of the four tab stops.
  static bool TabTo(QWidget* target) {
    for (int i = 0; i < 4 && Focus() != target && Focus() != nullptr; ++i) {
      QTest::keyClick(Focus(), Qt::Key_Tab);
    }
    return Focus() == target;
  }
  // Type: text as the keyboard gives it to the control with the focus.
  static void Type(const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(Focus(), &press);
  }
  // ClickSearch: types x into the name box and clicks "搜  索" with the mouse.
  void ClickSearch() {
    window_.编辑框1->setText(QStringLiteral("x"));
    QTest::mouseClick(window_.按钮1, Qt::LeftButton);
  }

  int closed_ = 0;
};

TEST_F(KeyboardTest, AfterASearchByClickTheKeyboardWorks) {
  ClickSearch();
  ASSERT_EQ(Rows(), 4);
  // back on the button pressed, enabled again; Enter there starts nothing
  EXPECT_EQ(Focus(), window_.按钮1);
  const std::size_t requests = site_.Targets().size();
  QTest::keyClick(Focus(), Qt::Key_Return);
  EXPECT_EQ(site_.Targets().size(), requests);

  ASSERT_TRUE(TabTo(window_.编辑框1));
  Type(QString::fromUtf8("书"));
  EXPECT_TRUE(window_.编辑框1->text().contains(QString::fromUtf8("书")));
  QTest::keyClick(Focus(), Qt::Key_Escape);
  EXPECT_EQ(closed_, 1);
}

TEST_F(KeyboardTest, AfterAnExportByClickTheFocusIsOnItsButton) {
  ClickSearch();
  ASSERT_EQ(Rows(), 4);
  window_.超级列表框1->topLevelItem(0)->setSelected(true);
  QTest::mouseClick(window_.按钮2, Qt::LeftButton);
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(Focus(), window_.按钮2);
  EXPECT_TRUE(TabTo(window_.编辑框1));
  QTest::keyClick(Focus(), Qt::Key_Escape);
  EXPECT_EQ(closed_, 1);
}

TEST_F(KeyboardTest, DuringAnExportTheKeyboardWorks) {
  ClickSearch();
  ASSERT_EQ(Rows(), 4);
  // The book page answers only when let: the export waits with both buttons grey.
  ListSetCell(window_.controls().超级列表框1, 0, 0, site_.Base() + "/held/book/1.html");
  window_.超级列表框1->topLevelItem(0)->setSelected(true);
  QTest::mouseClick(window_.按钮2, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return site_.HeldBookArrived(); }));
  EXPECT_FALSE(window_.按钮1->isEnabled());
  EXPECT_FALSE(window_.按钮2->isEnabled());
  // the focus went on to the next tab stop that is still enabled
  EXPECT_EQ(Focus(), window_.超级列表框1);

  ASSERT_TRUE(TabTo(window_.编辑框1));
  Type(QString::fromUtf8("书"));
  EXPECT_TRUE(window_.编辑框1->text().contains(QString::fromUtf8("书")));

  site_.ReleaseHeldRequests();
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(statuses_.back(), Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
  // the reader put the focus into the name box: it stays there
  EXPECT_EQ(Focus(), window_.编辑框1);
}

TEST_F(CommandsTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
  Attach();
  Search("x");
  const fs::path file = out_ / "测试之书.txt";
  std::ofstream(file, std::ios::binary) << "old book";

  // The book is larger than the file size limit: the write fails half way.
  {
    const test::ScopedFileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok());
    ASSERT_TRUE(Export(0));
  }

  EXPECT_EQ(statuses_.back(), Gbk("书籍:测试之书的TXT文本无法写入程序目录"));
  EXPECT_EQ(ReadWholeFile(file), "old book");
  EXPECT_EQ(Files().size(), 1u);

  // a directory that is not there
  settings_.outputDirectory = (out_ / "missing").string();
  ExportReport report = ExportBook(site_.Base() + "/book/1.html", Gbk("测试之书"),
                                   window_.controls().编辑框2, settings_);
  EXPECT_FALSE(report.written);
  EXPECT_EQ(statuses_.back(), Gbk("书籍:测试之书的TXT文本无法写入程序目录"));
}

TEST_F(CommandsTest, HostileBookNamesStayInTheOutputDirectory) {
  struct Case {
    Text name;
    std::string file;
  } cases[] = {{"../../x", ".._.._x.txt"}, {"a/b", "a_b.txt"}, {Gbk("名\\字"), "名_字.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ExportReport report =
        ExportBook(site_.Base() + "/book/1.html", c.name, window_.controls().编辑框2, settings_);
    EXPECT_TRUE(report.written);
    EXPECT_EQ(fs::path(report.path), out_ / c.file);
    EXPECT_TRUE(fs::exists(out_ / c.file));
  }
  EXPECT_EQ(Files().size(), 3u);
}

// Closing ends the program at once, without waiting for the export: here the
// next chapter would stall for minutes, while the program is given one.
TEST_F(CommandsTest, ClosingDuringAnExportEndsAtOnceAndLeavesNoFile) {
  test::FaultySite stalling;
  test::TestBook book = test::TestBook::Make(Gbk("测试之书"), 2);
  book.Publish(stalling);
  stalling.Set(test::TestBook::ChapterPath(1), test::FaultySite::Stall());
  stalling.Set("/cse/search",
               test::FaultySite::Ok(
                   test::SearchReply(stalling.Base() + test::TestBook::BookPath(), {book.name}),
                   "text/html; charset=utf-8"));
  test::ProbeRun run = test::RunProbe(
      VELLUMARA_EXPORT_CLOSE_PROBE,
      {"chapter", QString::fromStdString(stalling.Base() + "/cse/search?q="),
       QString::fromStdString(stalling.Base()), QString::fromStdString(out_.string())},
      60000);
  ASSERT_TRUE(run.finished) << "the program did not end when its window was closed";
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("closing during the export"));
  EXPECT_TRUE(Files().empty());
}

// Closed while the book's file is being written, the program ends once the
// file is whole: no part of it and no temporary file stays behind.
TEST_F(CommandsTest, ClosingDuringTheWriteLeavesTheWholeFileOrNone) {
  test::ProbeRun run = test::RunProbe(
      VELLUMARA_EXPORT_CLOSE_PROBE,
      {"write", QString::fromStdString(settings_.searchEndpoint),
       QString::fromStdString(settings_.siteBase), QString::fromStdString(out_.string())},
      60000);
  ASSERT_TRUE(run.finished) << "the program did not end when its window was closed";
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("closing during the write"));
  EXPECT_EQ(Files(), std::vector<fs::path>{out_ / "测试之书.txt"});
  EXPECT_EQ(ReadWholeFile(out_ / "测试之书.txt"), ExpectedBookOne());
}

// A build without site addresses, its site given by a site file beside the
// program or in the settings folder, as the program reads it at start.
TEST_F(CommandsTest, ABuildWithoutAddressesTakesItsSiteFromTheFile) {
  const fs::path folder = out_.parent_path() / (out_.filename().string() + "-site");
  const std::string file = test::FixtureSiteFile(site_.Base());
  struct Case {
    const char* label;
    fs::path where;  // where the file goes
  } cases[] = {{"beside the program", folder / "program"},
               {"in the settings folder", folder / "config" / "vellumara"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(folder);
    fs::remove(out_ / "测试之书.txt");  // else the second run finds it up to date
    const fs::path path = test::WriteSiteFile(c.where, file);
    // the settings folder is the desktop's, as the program finds it
    test::ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
    SiteSettings placeholders;
    SiteSettings settings =
        StartSite(placeholders, SiteFilePlaces((folder / "program").string(), SettingsDirectory()));
    settings.outputDirectory = out_.string();
    statuses_.clear();
    MainWindow window;
    window.状态条1->SetTextObserver([this](int part, const Text& text) {
      if (part == 1) statuses_.push_back(text);
    });
    AttachCommands(window.controls(), settings);
    EXPECT_EQ(statuses_.front(), Gbk("已读取站点文件:" + path.string() + " (测试站)"));
    ASSERT_EQ(SearchIn(window, QString::fromUtf8("测试")), 4);
    ASSERT_TRUE(ExportIn(window, 0));
    EXPECT_EQ(ReadWholeFile(out_ / "测试之书.txt"), ExpectedBookOne());
    EXPECT_EQ(statuses_.back(), Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
  }
  fs::remove_all(folder);
}

// A UTF-8 site described only by its file: through the window, every
// character of its pages reaches the book in every encoding (a GBK book
// holds each one GBK lacks as one "?").
TEST_F(CommandsTest, AUtf8SiteReachesTheBookInEveryEncoding) {
  test::SecondSite second;
  const fs::path program = out_.parent_path() / (out_.filename().string() + "-site2");
  for (const char* encoding : {"gbk", "gb18030", "utf-8", "utf-8-bom"}) {
    SCOPED_TRACE(encoding);
    fs::remove_all(program);
    test::WriteSiteFile(program, second.SiteFileWriting(encoding));
    SiteSettings settings = StartSite(SiteSettings{}, SiteFilePlaces(program.string(), ""));
    settings.outputDirectory = out_.string();
    settings.pause = [](std::chrono::milliseconds) {};
    MainWindow window;
    AttachCommands(window.controls(), settings);
    ASSERT_EQ(SearchIn(window, QString::fromUtf8("星海")), 3);
    EXPECT_EQ(window.超级列表框1->topLevelItem(0)->text(1), QString::fromUtf8("星海之书"));
    ASSERT_TRUE(ExportIn(window, 0));
    EXPECT_TRUE(
        test::SameBytes(ReadWholeFile(out_ / "星海之书.txt"), test::ExpectedStarBookAs(encoding)));
  }
  fs::remove_all(program);
}

}  // namespace
}  // namespace vellumara

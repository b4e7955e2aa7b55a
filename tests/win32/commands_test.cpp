// Both commands end to end through the real Win32 window, driven by clicks,
// against the fixture site on 127.0.0.1; the export's worker calls into the
// window while this thread runs its messages, as the program's loop does.
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "scrape/commands.h"
#include "scrape/site_start.h"
#include "support/bytes.h"
#include "support/fixture_site.h"
#include "support/host.h"
#include "support/scratch_dir.h"
#include "support/second_site.h"
#include "support/site_files.h"
#include "support/site_settings.h"
#include "text/files.h"
#include "win32_fixture.h"

namespace vellumara::test {
namespace {

namespace fs = std::filesystem;

// What a run of the close probe came to.
struct ProbeRun {
  bool finished = false;  // ended by itself within the time given
  DWORD exitCode = 0;
  std::string marker;  // what it wrote into its marker file
};

// RunProbe: runs the close probe, which sits beside this test program, with
// arguments; a probe still running after a minute is killed, so a hang fails
// the test instead of stalling it.
ProbeRun RunProbe(const std::wstring& arguments, const fs::path& marker) {
  wchar_t self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  const fs::path probe = fs::path(self).parent_path() / L"vellumara_win32_close_probe.exe";
  std::wstring commandLine = L"\"" + probe.wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "the probe did not start: " << GetLastError();
    return {};
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  ProbeRun run;
  run.finished = WaitForSingleObject(processHandle.get(), 60000) == WAIT_OBJECT_0;
  if (!run.finished) {
    TerminateProcess(processHandle.get(), 99);
    WaitForSingleObject(processHandle.get(), INFINITE);
  }
  GetExitCodeProcess(processHandle.get(), &run.exitCode);
  run.marker = ReadWholeFile(marker);
  return run;
}

class CommandsTest : public Win32WindowTest {
 protected:
  void SetUp() override {
    Win32WindowTest::SetUp();
    settings_ = LoopbackSettings(site_.Base(), dir_.Out());
    settings_.firstRetryPauseMs = 10;
    AttachCommands(c_, settings_);
  }

  // Search: types name (UTF-8) into the name box and clicks "搜  索"; the
  // search runs inside the click. Yields the number of rows.
  int Search(std::string_view name) { return SearchIn(*window_, name); }

  // Export: selects row, clicks "生成TXT" and runs this thread's messages
  // until the worker has enabled both buttons again; the final status.
  Text Export(int row) {
    EXPECT_TRUE(ExportIn(*window_, row)) << "the export did not end";
    return StatusPartText(c_.状态条1, 1);
  }
  bool Idle() const { return IsWindowEnabled(window_->按钮1) && IsWindowEnabled(window_->按钮2); }

  // Files: how many files the output directory holds.
  int Files() const {
    return static_cast<int>(
        std::distance(fs::directory_iterator(dir_.Out()), fs::directory_iterator()));
  }
  int Requests(std::string_view target) {
    int n = 0;
    for (const std::string& t : site_.Targets()) n += t == target;
    return n;
  }

  FixtureSite site_;
  ScratchDir dir_;
  SiteSettings settings_;
};

TEST_F(CommandsTest, SearchListsEveryResult) {
  ASSERT_EQ(Search("测试 书"), 4);
  ASSERT_FALSE(site_.Targets().empty());
  // what was typed goes out as code page 936
  EXPECT_EQ(site_.Targets().back(),
            "/cse/search?q=%B2%E2%CA%D4%20%CA%E9&s=8108208238784316788&nsid=&entry=1");
  struct Row {
    Text address, name, intro, author;
  } expected[] = {
      {site_.Base() + "/book/1.html", Gbk("测试之书"), Gbk("一本用来测试的书，讲的是一个故事。"),
       Gbk("张三")},
      {site_.Base() + "/book/2.html", Gbk("无简介之书"), Gbk("暂无简介"), Gbk("李四")},
      {site_.Base() + "/book/3.html", Gbk("无作者之书"), Gbk("没有作者的书"), ""},
      {site_.Base() + "/book/4.html", Gbk("空格　之书"), Gbk("暂无简介"), Gbk("王五")},
  };
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(ListCellText(c_.超级列表框1, row, 0), expected[row].address);
    EXPECT_EQ(ListCellText(c_.超级列表框1, row, 1), expected[row].name);
    EXPECT_EQ(ListCellText(c_.超级列表框1, row, 2), expected[row].intro);
    EXPECT_EQ(ListCellText(c_.超级列表框1, row, 3), expected[row].author);
    EXPECT_EQ(ListCellText(c_.超级列表框1, row, 4), "");
  }
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), Gbk("搜索完成!"));
  EXPECT_TRUE(IsWindowEnabled(window_->按钮1));

  // a second search shows only its own rows
  EXPECT_EQ(Search("x"), 4);
}

TEST_F(CommandsTest, ExportWritesTheBookByteForByte) {
  ASSERT_EQ(Search("测试"), 4);
  EXPECT_EQ(Export(0), Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
  // the file is named in UTF-16 after the book, and no temporary file is left
  EXPECT_EQ(Files(), 1);
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / L"测试之书.txt"), ExpectedBookOne()));
  EXPECT_FALSE(IsWindowVisible(window_->progressBar));

  // The buffer is the book alone: a second export of another book holds
  // only that one.
  EXPECT_EQ(Export(3), Gbk("书籍:空格　之书已生成TXT文本在程序目录下,其中2章获取失败"));
  const std::string second = ReadWholeFile(dir_.Out() / L"空格　之书.txt");
  EXPECT_TRUE(second.starts_with(Gbk("空格　之书\r\n\r\n")));
  EXPECT_EQ(second.find(Gbk("测试之书")), std::string::npos);
}

TEST_F(CommandsTest, ADoubleClickStartsOneExport) {
  ASSERT_EQ(Search("x"), 4);
  Select(window_->超级列表框1, 0);
  SendMessageW(window_->按钮2, BM_CLICK, 0, 0);
  SendMessageW(window_->按钮2, BM_CLICK, 0, 0);  // already grey: no second worker
  EXPECT_FALSE(IsWindowEnabled(window_->按钮1));
  EXPECT_TRUE(WaitWhilePumping([this] { return Idle(); }));
  EXPECT_EQ(Requests("/book/1.html"), 1);
}

TEST_F(CommandsTest, ExportWithoutASelectedRowAsksForOne) {
  ASSERT_EQ(Search("x"), 4);
  const std::size_t before = site_.Targets().size();
  EXPECT_EQ(Export(-1), Gbk("请先在搜索结果中选择一本书籍"));
  EXPECT_EQ(site_.Targets().size(), before);
  EXPECT_EQ(Files(), 0);
}

// --- the keyboard after a click ----------------------------------------------

class KeyboardTest : public CommandsTest {
 protected:
  // Focus: the control the keyboard reaches now. The window is made the
  // active one first, should a test running beside this one have put a
  // window in front meanwhile; as a reader's click on it would, that gives
  // the focus back to the control the window keeps it for.
  HWND Focus() {
    if (GetActiveWindow() != window_->hwnd()) SetActiveWindow(window_->hwnd());
    return GetFocus();
  }
  void Press(WPARAM key) {
    (void)Focus();
    PressKey(key);
  }
  // Type: characters as the keyboard gives them to the control with the focus.
  void Type(std::wstring_view text) {
    HWND focus = Focus();
    ASSERT_NE(focus, nullptr);
    for (wchar_t c : text) PostMessageW(focus, WM_CHAR, c, 1);
    PumpWindowMessages();
  }
  // TabTo: Tab until the focus is on target; whether it got there within one
  // round of the four tab stops.
  bool TabTo(HWND target) {
    for (int i = 0; i < 4 && Focus() != target; ++i) Press(VK_TAB);
    return Focus() == target;
  }
};

TEST_F(KeyboardTest, AfterASearchByClickTheKeyboardWorks) {
  int closed = 0;
  window_->SetClosedHook([&closed] { ++closed; });
  ASSERT_EQ(Search("x"), 4);
  // back on the button pressed, enabled again; Enter there starts nothing
  EXPECT_EQ(Focus(), window_->按钮1);
  const std::size_t requests = site_.Targets().size();
  Press(VK_RETURN);
  EXPECT_EQ(site_.Targets().size(), requests);

  ASSERT_TRUE(TabTo(window_->编辑框1));
  Type(L"书");
  EXPECT_NE(WindowText(window_->编辑框1).find(L'书'), std::wstring::npos);
  Press(VK_ESCAPE);
  EXPECT_EQ(closed, 1);
}

TEST_F(KeyboardTest, AfterAnExportByClickTheFocusIsOnItsButton) {
  ASSERT_EQ(Search("x"), 4);
  Export(0);
  EXPECT_EQ(Focus(), window_->按钮2);
  EXPECT_TRUE(TabTo(window_->编辑框1));
}

TEST_F(KeyboardTest, DuringAnExportTheKeyboardWorks) {
  ASSERT_EQ(Search("x"), 4);
  // The book page answers only when let: the export waits with both buttons grey.
  ListSetCell(c_.超级列表框1, 0, 0, site_.Base() + "/held/book/1.html");
  Select(window_->超级列表框1, 0);
  SendMessageW(window_->按钮2, BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitWhilePumping([this] { return site_.HeldBookArrived(); }));
  EXPECT_FALSE(IsWindowEnabled(window_->按钮1));
  EXPECT_FALSE(IsWindowEnabled(window_->按钮2));
  // the focus went on to the next tab stop that is still enabled
  EXPECT_EQ(Focus(), window_->超级列表框1);

  ASSERT_TRUE(TabTo(window_->编辑框1));
  Type(L"书");
  EXPECT_NE(WindowText(window_->编辑框1).find(L'书'), std::wstring::npos);

  site_.ReleaseHeldRequests();
  EXPECT_TRUE(WaitWhilePumping([this] { return Idle(); }));
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
  // the reader put the focus into the name box: it stays there
  EXPECT_EQ(Focus(), window_->编辑框1);
}

// --- closing while a worker waits, in a process of its own -------------------

TEST_F(CommandsTest, ClosingDuringAnExportEndsAtOnceAndLeavesNoFile) {
  const fs::path marker = dir_.Root() / "marker.txt";
  const ProbeRun run = RunProbe(L"export \"" + marker.wstring() + L"\" " + Wide(site_.Base()) +
                                    L" \"" + dir_.Out().wstring() + L"\"",
                                marker);
  ASSERT_TRUE(run.finished) << "the program did not end when its window was closed";
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.marker, "closing while the worker waits\n");
  EXPECT_EQ(Files(), 0);
}

// A build without site addresses, its site given by a site file beside the
// program or in the settings folder (%APPDATA%\Vellumara), as the program
// reads it at start.
class SiteFileTest : public Win32WindowTest {
 protected:
  // ExportsTheFixtureBook: starts as the program does with the file at where,
  // then searches and exports the fixture book through the window.
  void ExportsTheFixtureBook(const fs::path& where) {
    WriteSiteFile(where, FixtureSiteFile(site_.Base()));
    SiteSettings placeholders;
    SiteSettings settings =
        StartSite(placeholders,
                  SiteFilePlaces(Utf8((dir_.Root() / L"program").wstring()), SettingsDirectory()));
    settings.outputDirectory = Utf8(dir_.Out().wstring());
    AttachCommands(c_, settings);
    EXPECT_EQ(
        StatusPartText(c_.状态条1, 1),
        Gbk("已读取站点文件:" + Utf8((where / L"vellumara-site.ini").wstring()) + " (测试站)"));
    ASSERT_EQ(SearchIn(*window_, "测试"), 4);
    ASSERT_TRUE(ExportIn(*window_, 0));
    EXPECT_EQ(StatusPartText(c_.状态条1, 1),
              Gbk("书籍:测试之书的所有章节已生成TXT文本在程序目录下"));
    EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / L"测试之书.txt"), ExpectedBookOne()));
  }

  FixtureSite site_;
  ScratchDir dir_;
};

TEST_F(SiteFileTest, BesideTheProgram) {
  ScopedEnv appData("APPDATA", Utf8((dir_.Root() / L"appdata").wstring()));
  ExportsTheFixtureBook(dir_.Root() / L"program");
}

TEST_F(SiteFileTest, InTheSettingsFolder) {
  ScopedEnv appData("APPDATA", Utf8((dir_.Root() / L"appdata").wstring()));
  ExportsTheFixtureBook(dir_.Root() / L"appdata" / L"Vellumara");
}

// A UTF-8 site described only by its file: through the window, every
// character of its pages reaches the book in each encoding (a GBK book holds
// each one GBK lacks as one "?").
class Utf8SiteTest : public Win32WindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  SecondSite second_;
  ScratchDir dir_;
};

TEST_P(Utf8SiteTest, ReachesTheBookWhole) {
  const std::string encoding = GetParam();
  WriteSiteFile(dir_.Root() / L"program", second_.SiteFileWriting(encoding));
  SiteSettings settings =
      StartSite(SiteSettings{}, SiteFilePlaces(Utf8((dir_.Root() / L"program").wstring()), ""));
  settings.outputDirectory = Utf8(dir_.Out().wstring());
  settings.pause = [](std::chrono::milliseconds) {};
  AttachCommands(c_, settings);
  ASSERT_EQ(SearchIn(*window_, "星海"), 3);
  ASSERT_TRUE(ExportIn(*window_, 0));
  EXPECT_TRUE(SameBytes(ReadWholeFile(dir_.Out() / L"星海之书.txt"), ExpectedStarBookAs(encoding)));
}

INSTANTIATE_TEST_SUITE_P(Encoding, Utf8SiteTest,
                         ::testing::Values("gbk", "gb18030", "utf-8", "utf-8-bom"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

class CloseWhileBusyTest : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(CloseWhileBusyTest, EndsTheProgramWithStatusZero) {
  ScratchDir dir;
  const fs::path marker = dir.Root() / "marker.txt";
  const ProbeRun run =
      RunProbe(std::wstring(GetParam()) + L" \"" + marker.wstring() + L"\"", marker);
  ASSERT_TRUE(run.finished) << "the program did not end after its window was closed";
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.marker, "closing while the worker waits\n");
}

// Esc after a search, and after an export, started by a click: the program
// ends with status 0.
class EscAfterAClickTest : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(EscAfterAClickTest, EndsTheProgramWithStatusZero) {
  FixtureSite site;
  ScratchDir dir;
  const fs::path marker = dir.Root() / "marker.txt";
  const bool exports = std::wstring(GetParam()) == L"export-esc";
  const ProbeRun run = RunProbe(std::wstring(GetParam()) + L" \"" + marker.wstring() + L"\" " +
                                    Wide(site.Base()) + L" \"" + dir.Out().wstring() + L"\"",
                                marker);
  ASSERT_TRUE(run.finished) << "the program hung";
  EXPECT_EQ(run.marker,
            exports ? "Esc with the focus on 按钮2\n" : "Esc with the focus on 按钮1\n");
  EXPECT_EQ(run.exitCode, 0u) << "Esc left the window open";
  if (exports) {
    EXPECT_TRUE(fs::exists(dir.Out() / L"测试之书.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Click, EscAfterAClickTest, ::testing::Values(L"search-esc", L"export-esc"),
                         [](const auto& info) {
                           return std::wstring(info.param) == L"search-esc" ? "search" : "export";
                         });

INSTANTIATE_TEST_SUITE_P(Path, CloseWhileBusyTest, ::testing::Values(L"esc", L"closebox"),
                         [](const auto& info) {
                           return std::wstring(info.param) == L"esc" ? "esc" : "closebox";
                         });

}  // namespace
}  // namespace vellumara::test

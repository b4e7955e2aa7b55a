// The window operations of the Win32 window: exact bytes in and out, what the
// controls show, calls from another thread, and a closed window.
#include <vector>

#include "support/bytes.h"
#include "text/events.h"
#include "win32_fixture.h"

namespace vellumara::test {
namespace {

using WindowOpsTest = Win32WindowTest;

std::wstring ShownCell(HWND list, int row, int column) {
  std::wstring text(8192, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  text.resize(static_cast<std::size_t>(
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item))));
  return text;
}

// Byte texts that must come back exactly as given.
struct BytesCase {
  const char* name;
  Text bytes;
};

std::vector<BytesCase> BytesCases() {
  Text book;
  for (int i = 0; i < 50000; ++i) book += "\xd5\xc2";  // 章, 100 KB
  return {
      {"empty", ""},
      {"ascii", "http://book.example/12/index.html"},
      {"chinese", "\xd0\xa1\xcb\xb5\xc3\xfb"},    // 小说名
      {"cut final lead byte", "ab\xd6\xd0\xce"},  // ab 中 + half of 文
      {"lone high bytes", "\x80\xff\xfe"},
      {"line breaks and tab", "a\r\nb\n\tc\r"},
      {"long", book},
  };
}

TEST_F(WindowOpsTest, CellsPartsAndBufferKeepTheirBytes) {
  const int row = ListAppendRow(c_.超级列表框1);
  ASSERT_EQ(row, 0);
  for (const BytesCase& c : BytesCases()) {
    SCOPED_TRACE(c.name);
    for (int column = 0; column < 5; ++column) {
      ListSetCell(c_.超级列表框1, row, column, c.bytes);
      EXPECT_EQ(ListCellText(c_.超级列表框1, row, column), c.bytes);
    }
    StatusSetText(c_.状态条1, 1, c.bytes);
    EXPECT_EQ(StatusPartText(c_.状态条1, 1), c.bytes);
    SetStatus(c.bytes);
    EXPECT_EQ(StatusPartText(c_.状态条1, 1), c.bytes);
    EditClear(c_.编辑框2);
    EditAppendText(c_.编辑框2, c.bytes);
    EXPECT_EQ(EditGetText(c_.编辑框2), c.bytes);
  }
}

TEST_F(WindowOpsTest, CellsAndPartsShowTheirTextInUnicode) {
  HWND list = window_->超级列表框1;
  const int row = ListAppendRow(c_.超级列表框1);
  ListSetCell(c_.超级列表框1, row, 0, "http://book.example/1.html");
  ListSetCell(c_.超级列表框1, row, 1, Gbk("小说"));
  ListSetCell(c_.超级列表框1, row, 2, "a\r\nb");
  EXPECT_EQ(ShownCell(list, row, 0), L"http://book.example/1.html");
  EXPECT_EQ(ShownCell(list, row, 1), Wide("小说"));
  EXPECT_EQ(ShownCell(list, row, 2), L"a  b");
  // A megabyte cell is shown cut short but read back whole.
  const Text huge(1 << 20, 'x');
  ListSetCell(c_.超级列表框1, row, 3, huge);
  EXPECT_LT(ShownCell(list, row, 3).size(), 5000u);
  EXPECT_EQ(ListCellText(c_.超级列表框1, row, 3), huge);

  SetStatus(Gbk("正在处理 《第一章》"));
  wchar_t shown[256] = {};
  SendMessageW(window_->状态条1, SB_GETTEXTW, 1, reinterpret_cast<LPARAM>(shown));
  EXPECT_EQ(std::wstring(shown), Wide("正在处理 《第一章》"));
}

TEST_F(WindowOpsTest, BufferAppendsTheBytesAsGiven) {
  EditAppendText(c_.编辑框2, "a");
  EditAppendText(c_.编辑框2, "\r\nb");
  EXPECT_EQ(EditGetText(c_.编辑框2), "a\r\nb");
  EditAppendText(c_.编辑框2, "");
  EXPECT_EQ(EditGetText(c_.编辑框2), "a\r\nb");
  // The bytes never reach the hidden edit control.
  EXPECT_EQ(GetWindowTextLengthW(window_->编辑框2), 0);
  EXPECT_FALSE(IsWindowVisible(window_->编辑框2));
}

TEST_F(WindowOpsTest, NameBoxGivesBackEveryCharacter) {
  // 中文, an emoji and a Hangul syllable code page 936 lacks, x
  SetWindowTextW(window_->编辑框1, L"\x4e2d\x6587\xd83d\xde00\xd55cx");
  EXPECT_EQ(EditGetText(c_.编辑框1), Utf8ToText("中文😀한x"));

  // Appending goes after the last character and leaves the caret there.
  EditAppendText(c_.编辑框1, Gbk("作"));
  EXPECT_EQ(EditGetText(c_.编辑框1), Utf8ToText("中文😀한x作"));
  EXPECT_EQ(WindowText(window_->编辑框1), L"\x4e2d\x6587\xd83d\xde00\xd55cx\x4f5c");
  DWORD start = 0, end = 0;
  SendMessageW(window_->编辑框1, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 7u);
  EXPECT_EQ(end, 7u);
  // not an undo step
  EXPECT_FALSE(SendMessageW(window_->编辑框1, EM_CANUNDO, 0, 0));

  EditClear(c_.编辑框1);
  EXPECT_EQ(EditGetText(c_.编辑框1), "");
  const Text longName(100000, 'n');
  EditAppendText(c_.编辑框1, longName);
  EXPECT_EQ(EditGetText(c_.编辑框1), longName);
}

TEST_F(WindowOpsTest, RowsCountFromZeroAndMissingOnesAreEmpty) {
  HWND list = window_->超级列表框1;
  EXPECT_EQ(ListSelectedRow(c_.超级列表框1), -1);
  EXPECT_EQ(ListAppendRow(c_.超级列表框1), 0);
  EXPECT_EQ(ListAppendRow(c_.超级列表框1), 1);
  ListSetCell(c_.超级列表框1, 1, 0, "addr");
  // cells that do not exist: read empty, written nowhere
  const int missing[][2] = {{-1, 0}, {2, 0}, {0, 5}, {0, -1}, {1, 5}};
  for (const auto& cell : missing) {
    SCOPED_TRACE(testing::Message() << cell[0] << "," << cell[1]);
    ListSetCell(c_.超级列表框1, cell[0], cell[1], "stray");
    EXPECT_EQ(ListCellText(c_.超级列表框1, cell[0], cell[1]), "");
  }
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(ListCellText(c_.超级列表框1, 1, 0), "addr");
  EXPECT_EQ(ListCellText(c_.超级列表框1, 0, 0), "");

  Select(list, 1);
  EXPECT_EQ(ListSelectedRow(c_.超级列表框1), 1);
  // one row at most is selected
  Select(list, 0);
  LVITEMW also{};
  also.stateMask = LVIS_SELECTED;
  also.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&also));
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);

  ListClear(c_.超级列表框1);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(ListSelectedRow(c_.超级列表框1), -1);
  EXPECT_EQ(ListCellText(c_.超级列表框1, ListSelectedRow(c_.超级列表框1), 0), "");
  EXPECT_EQ(ListAppendRow(c_.超级列表框1), 0);
}

// --- from another thread ---------------------------------------------------

TEST_F(WindowOpsTest, WorkerCallsWaitAndKeepTheirOrder) {
  HWND list = window_->超级列表框1;
  HWND nameBox = window_->编辑框1;
  HWND button = window_->按钮1;
  const DWORD windowThread = GetCurrentThreadId();
  constexpr int kRows = 200;
  int late = 0;  // a call that returned before it was carried out
  int wrongIndex = 0;
  int wrongStatus = 0;
  bool onWindowThread = false;
  RunWorker([&] {
    for (int i = 0; i < kRows; ++i) {
      const Text number = std::to_string(i);
      const int row = ListAppendRow(c_.超级列表框1);
      if (row != i) ++wrongIndex;
      // Asking the controls themselves goes through the window's thread too.
      if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) != i + 1) ++late;
      ListSetCell(c_.超级列表框1, row, 1, number);
      EditAppendText(c_.编辑框1, "x");
      if (GetWindowTextLengthW(nameBox) != i + 1) ++late;
      EditAppendText(c_.编辑框2, number + ",");
      SetStatus(number);
      if (StatusPartText(c_.状态条1, 1) != number) ++wrongStatus;
    }
    SetControlDisabled(c_.按钮1, true);
    if (IsWindowEnabled(button)) ++late;
    // The worker never runs the window's code itself.
    OnClicked(c_.按钮1, [&] { onWindowThread = GetCurrentThreadId() == windowThread; });
  });
  EXPECT_EQ(late, 0);
  EXPECT_EQ(wrongIndex, 0);
  EXPECT_EQ(wrongStatus, 0);

  Text expected;
  for (int i = 0; i < kRows; ++i) {
    EXPECT_EQ(ListCellText(c_.超级列表框1, i, 1), std::to_string(i));
    expected += std::to_string(i) + ",";
  }
  EXPECT_EQ(EditGetText(c_.编辑框2), expected);
  EXPECT_EQ(EditGetText(c_.编辑框1), Text(kRows, 'x'));
  EXPECT_FALSE(IsWindowEnabled(button));
  EnableWindow(button, TRUE);
  SendMessageW(button, BM_CLICK, 0, 0);
  EXPECT_TRUE(onWindowThread);
}

TEST_F(WindowOpsTest, WorkerIsServedWhileAHandlerPumpsEvents) {
  // As while a search runs: the window's thread is inside a click handler and
  // only PumpEvents lets the worker's calls through.
  std::atomic<bool> done{false};
  std::thread worker;
  OnClicked(c_.按钮1, [&] {
    ASSERT_TRUE(OnEventThread());
    worker = std::thread([&] {
      EXPECT_FALSE(OnEventThread());
      PumpEvents();  // nothing to do here, and must return
      for (int i = 0; i < 20; ++i)
        ListSetCell(c_.超级列表框1, ListAppendRow(c_.超级列表框1), 1, "w");
      done = true;
    });
    // Generous bound so a broken pump fails instead of hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < giveUp) PumpEvents();
  });
  SendMessageW(window_->按钮1, BM_CLICK, 0, 0);
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(SendMessageW(window_->超级列表框1, LVM_GETITEMCOUNT, 0, 0), 20);
}

TEST_F(WindowOpsTest, ProgressIsPostedYetKeepsItsPlaceInTheOrder) {
  HWND bar = window_->progressBar;
  // The window's thread does not answer while the worker shows progress:
  // ProgressShow must not wait for it.
  UniqueHandle shown(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(shown);
  std::thread worker([&] {
    ProgressShow(3, 10);
    SetEvent(shown.get());
  });
  EXPECT_EQ(WaitForSingleObject(shown.get(), 60000), WAIT_OBJECT_0) << "ProgressShow waited";
  // Its value shows no later than the worker's next waiting call.
  bool visible = false;
  int position = -1, range = -1;
  std::thread second([&] {
    SetStatus("after");
    visible = IsWindowVisible(bar);
    position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    range = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
    ProgressShow(0, 0);
    SetStatus("hidden");
    visible = visible && !IsWindowVisible(bar);
  });
  EXPECT_TRUE(WaitWhilePumping([&] { return StatusPartText(c_.状态条1, 1) == "hidden"; }));
  worker.join();
  second.join();
  EXPECT_TRUE(visible);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(range, 10);
  EXPECT_EQ(WindowText(bar), L"3/10");
  EXPECT_FALSE(IsWindowVisible(bar));
}

// --- a closed window ---------------------------------------------------------

// Every operation on a closed window: nothing happens, reads are empty.
int InertReads(const MainControls& c) {
  int clicks = 0;
  SetStatus("s");
  StatusSetText(c.状态条1, 1, "s");
  SetControlDisabled(c.按钮1, true);
  ListClear(c.超级列表框1);
  ListSetCell(c.超级列表框1, 0, 1, "s");
  EditAppendText(c.编辑框2, "s");
  EditAppendText(c.编辑框1, "s");
  EditClear(c.编辑框2);
  ProgressShow(1, 2);
  OnClicked(c.按钮2, [&clicks] { ++clicks; });
  int inert = 0;
  inert += StatusPartText(c.状态条1, 0).empty();
  inert += !ControlDisabled(c.按钮1);
  inert += ListAppendRow(c.超级列表框1) == -1;
  inert += ListSelectedRow(c.超级列表框1) == -1;
  inert += ListCellText(c.超级列表框1, 0, 1).empty();
  inert += EditGetText(c.编辑框2).empty();
  inert += EditGetText(c.编辑框1).empty();
  return inert;
}
constexpr int kInertReads = 7;

TEST_F(WindowOpsTest, ClosedWindowIgnoresEveryOperation) {
  ListSetCell(c_.超级列表框1, ListAppendRow(c_.超级列表框1), 1, "kept");
  EditAppendText(c_.编辑框2, "book");
  SendMessageW(window_->hwnd(), WM_CLOSE, 0, 0);
  ASSERT_EQ(window_->hwnd(), nullptr);
  EXPECT_EQ(InertReads(c_), kInertReads);

  window_.reset();
  int inert = 0;
  RunWorker([&] { inert = InertReads(c_); });
  EXPECT_EQ(inert, kInertReads);
}

TEST_F(WindowOpsTest, StatusGoesToTheNewestOpenWindow) {
  auto second = std::make_unique<MainWindow>();
  ASSERT_TRUE(second->Create());
  SetStatus("second");
  EXPECT_EQ(StatusPartText(second->controls().状态条1, 1), "second");
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), "");
  second.reset();
  SetStatus("nobody");
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), "");
}

}  // namespace
}  // namespace vellumara::test

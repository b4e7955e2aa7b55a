// The window operations of the Win32 window: the contract every front end
// keeps, and what the controls show, calls from another thread, and a closed
// window.
#include <memory>
#include <string>

#include "support/bytes.h"
#include "text/events.h"
#include "win32_fixture.h"
#include "window/window_ops_contract.h"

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

// PointAt: the pointer moves to the middle of the list's cell, as a reader
// moves it there.
void PointAt(HWND list, int row, int column) {
  RECT cell{};
  cell.top = column;
  cell.left = LVIR_LABEL;
  ASSERT_TRUE(SendMessageW(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell)));
  POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  const LPARAM client = MAKELPARAM(at.x, at.y);
  ClientToScreen(list, &at);
  ASSERT_TRUE(SetCursorPos(at.x, at.y));
  SendMessageW(list, WM_MOUSEMOVE, 0, client);
}

// AskedTip: what the cell tooltip is given to show, asked as it asks when
// the pointer has rested.
std::wstring AskedTip(HWND list, HWND tooltip) {
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tooltip;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(list);
  info.hdr.code = TTN_GETDISPINFOW;
  SendMessageW(list, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  return info.lpszText != nullptr ? std::wstring(info.lpszText) : std::wstring();
}

// ShownTip: the text of the tooltip on screen; empty when it is hidden.
std::wstring ShownTip(HWND list, HWND tooltip) {
  if (!IsWindowVisible(tooltip)) return {};
  std::wstring text(1024, L'\0');
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = list;
  tool.uId = reinterpret_cast<UINT_PTR>(list);
  tool.lpszText = text.data();
  SendMessageW(tooltip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
  text.resize(wcslen(text.c_str()));
  return text;
}

// A cell's tip: the cell's text, then the tip's lines, shown where the
// pointer rests on that cell and on no other.
TEST_F(WindowOpsTest, ACellsTipShowsWhereThePointerRests) {
  HWND list = window_->超级列表框1;
  HWND tooltip = window_->cellTooltip;
  // Windows of tests run beside this one open in the same place: the pointer
  // must rest on this list.
  SetWindowPos(window_->hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const int row = ListAppendRow(c_.超级列表框1);
  ListSetCell(c_.超级列表框1, row, 1, Gbk("长路"));
  ListSetCell(c_.超级列表框1, row, 4, Gbk("缺2章"));
  // "&" stays, a tab is a space, as in the cell
  ListSetCellTip(c_.超级列表框1, row, 4, Gbk("第5章 路\n第9章 & 桥\t…"));
  const std::wstring tip = Wide("缺2章\r\n第5章 路\r\n第9章 & 桥 …");
  EXPECT_EQ(window_->CellTipText(row, 4), tip);
  EXPECT_EQ(window_->CellTipText(row, 1), L"");

  PointAt(list, row, 4);
  EXPECT_EQ(AskedTip(list, tooltip), tip);
  EXPECT_TRUE(WaitWhilePumping([&] { return IsWindowVisible(tooltip); }))
      << "the tip did not show where the pointer rests";
  EXPECT_EQ(ShownTip(list, tooltip), tip);
  // the row's other cells have none: the tip goes
  PointAt(list, row, 1);
  EXPECT_FALSE(IsWindowVisible(tooltip));
  EXPECT_EQ(AskedTip(list, tooltip), L"");
  // and comes back on its cell
  PointAt(list, row, 4);
  EXPECT_TRUE(WaitWhilePumping([&] { return IsWindowVisible(tooltip); }));
  EXPECT_EQ(ShownTip(list, tooltip), tip);
  // the rows take their tips with them
  ListClear(c_.超级列表框1);
  EXPECT_FALSE(IsWindowVisible(tooltip));
  EXPECT_EQ(window_->CellTipText(row, 4), L"");
}

TEST_F(WindowOpsTest, BufferBytesNeverReachTheHiddenControl) {
  EditAppendText(c_.编辑框2, "a\r\nb");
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
}

TEST_F(WindowOpsTest, OneRowAtMostIsSelected) {
  HWND list = window_->超级列表框1;
  for (int i = 0; i < 2; ++i) (void)ListAppendRow(c_.超级列表框1);
  Select(list, 0);
  LVITEMW also{};
  also.stateMask = LVIS_SELECTED;
  also.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&also));
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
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
    StatusSetText(c_.状态条1, 1, "after");
    visible = IsWindowVisible(bar);
    position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    range = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
    ProgressShow(0, 0);
    StatusSetText(c_.状态条1, 1, "hidden");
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

// --- the contract, against this window -----------------------------------------

class Win32TestWindow final : public TestWindow {
 public:
  ~Win32TestWindow() override { Destroy(); }

  // Open: creates and shows the window; whether it could.
  [[nodiscard]] bool Open() {
    if (!window_->Create()) return false;
    window_->Show();
    PumpWindowMessages();
    controls_ = window_->controls();
    return true;
  }

  MainControls Controls() const override { return controls_; }
  void SelectRow(int row) override { Select(window_->超级列表框1, row); }
  void Click(Control* button) override {
    SendMessageW(button == controls_.按钮1 ? window_->按钮1 : window_->按钮2, BM_CLICK, 0, 0);
  }
  void Close() override {
    SendMessageW(window_->hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window_->hwnd(), nullptr) << "WM_CLOSE left the window";
  }
  void Destroy() override {
    window_.reset();
    PumpWindowMessages();
  }
  void RunWorker(const std::function<void()>& work) override { test::RunWorker(work); }
  std::string CellTipLines(int row, int column) override {
    return test::CellTipLines(*window_, row, column);
  }

 private:
  std::unique_ptr<MainWindow> window_ = std::make_unique<MainWindow>();
  MainControls controls_;
};

std::unique_ptr<TestWindow> OpenWin32Window() {
  auto window = std::make_unique<Win32TestWindow>();
  if (!window->Open()) return nullptr;
  return window;
}

INSTANTIATE_TEST_SUITE_P(Win32, WindowOpsContract,
                         ::testing::Values(TestWindowFactory{"main", &OpenWin32Window}));

}  // namespace
}  // namespace vellumara::test

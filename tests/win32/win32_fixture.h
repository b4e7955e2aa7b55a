// What the tests of the Win32 window share: a shown main window per test,
// UTF-8 spelt wide texts, the texts and places of child windows, and running
// a worker while this thread, the window's, answers its calls.
//
//   TEST_F(Win32WindowTest, Something) {
//     RunWorker([&] { SetStatus("x"); });
//     EXPECT_EQ(WindowText(window_->标签1), Wide("小说名:"));
//   }
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "win32/main_window.h"
#include "win32/win_handle.h"
#include "win32/window_ops_win32.h"
#include "window/window_ops.h"

namespace vellumara::test {

// Wide: a UTF-8 literal as UTF-16, as the window shows it.
inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  return wide;
}

// Utf8: UTF-16 as UTF-8, the form the program's paths take.
inline std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  return utf8;
}

// WindowText: what a child window shows as its text.
inline std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// PlaceIn: hwnd's rectangle in its parent's client area (the screen's for a
// top-level window).
inline RECT PlaceIn(HWND hwnd) {
  RECT place{};
  GetWindowRect(hwnd, &place);
  if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0) {
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&place), 2);
  }
  return place;
}

// WaitWhilePumping: dispatches this thread's messages, the calls of other
// threads included, until done() holds; false when it still does not hold
// after limit, a bound that only keeps a broken window from hanging the test.
inline bool WaitWhilePumping(const std::function<bool()>& done,
                             std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  for (;;) {
    PumpWindowMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > giveUp) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// RunWorker: runs work on a thread of its own while this thread answers the
// calls it makes; returns once the work is done.
inline void RunWorker(const std::function<void()>& work) {
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    finished = true;
  });
  EXPECT_TRUE(WaitWhilePumping([&] { return finished.load(); })) << "the worker did not end";
  worker.join();
}

// PressKey: a key press as the message loop gets it, sent to the control
// with the focus.
inline void PressKey(WPARAM key) {
  HWND focus = GetFocus();
  ASSERT_NE(focus, nullptr);
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
  PumpWindowMessages();
}

// CellTipLines: the lines a cell's tooltip shows under the cell's text, as
// UTF-8 with LF between them; empty when it has none.
inline std::string CellTipLines(const MainWindow& window, int row, int column) {
  const std::wstring tip = window.CellTipText(row, column);
  const std::size_t end = tip.find(L"\r\n");
  if (end == std::wstring::npos) return {};
  std::wstring lines = tip.substr(end + 2);
  std::erase(lines, L'\r');  // CR LF between the lines; the cells' own CRs are shown as spaces
  return Utf8(lines);
}

// Select: makes row the list's only selected row, as a click does; -1
// selects nothing.
inline void Select(HWND list, int row) {
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  if (row < 0) return;
  LVITEMW selected{};
  selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  selected.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&selected));
}

// SearchIn: types name (UTF-8) into window's name box and clicks "搜  索";
// the search runs inside the click. The number of rows it lists.
inline int SearchIn(MainWindow& window, std::string_view name) {
  SetWindowTextW(window.编辑框1, Wide(name).c_str());
  SendMessageW(window.按钮1, BM_CLICK, 0, 0);
  return static_cast<int>(SendMessageW(window.超级列表框1, LVM_GETITEMCOUNT, 0, 0));
}

// ExportIn: selects row of window's list, clicks "生成TXT" and runs this
// thread's messages until the worker has enabled both buttons again; whether
// it did.
[[nodiscard]] inline bool ExportIn(MainWindow& window, int row) {
  Select(window.超级列表框1, row);
  SendMessageW(window.按钮2, BM_CLICK, 0, 0);
  return WaitWhilePumping(
      [&window] { return IsWindowEnabled(window.按钮1) && IsWindowEnabled(window.按钮2); });
}

// A shown main window for each test, destroyed afterwards.
class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<MainWindow>();
    ASSERT_TRUE(window_->Create());
    window_->Show();
    PumpWindowMessages();
    c_ = window_->controls();
  }
  void TearDown() override {
    window_.reset();
    PumpWindowMessages();
  }

  std::unique_ptr<MainWindow> window_;
  MainControls c_;
};

}  // namespace vellumara::test

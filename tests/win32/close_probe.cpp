// Test program: starts as the program does, keeps a worker calling window
// operations, and closes the window at a moment the worker is known to be
// waiting in one. The process must end at once with status 0.
//
//   vellumara_win32_close_probe esc <marker>        close by the Esc key
//   vellumara_win32_close_probe closebox <marker>   close as the close box does
//   vellumara_win32_close_probe export <marker> <site base> <output folder>
//       search the site, export its first book and close half way by Esc
//
// Just before closing it writes "closing while the worker waits" to the
// marker file. Status 3: the window was closed and the program went on.
//
//   vellumara_win32_close_probe search-esc <marker> <site base> <output folder>
//   vellumara_win32_close_probe export-esc <marker> <site base> <output folder>
//       a search (and an export of the first book) started by a click, then,
//       once it has ended, Esc
//
// Before the Esc it writes "Esc with the focus on <control>" to the marker
// file. Status 3: Esc left the window open.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "http/request.h"
#include "text/threads.h"
#include "win32/startup.h"
#include "win32/window_ops_win32.h"
#include "window/window_ops.h"

namespace {

using namespace vellumara;

enum class Mode { kEsc, kCloseBox, kExport, kSearchThenEsc, kExportThenEsc };

Mode mode = Mode::kEsc;
std::wstring marker;
MainWindow* window = nullptr;
std::atomic<int> workerCalls{0};
bool closing = false;

// ReadyToClose: whether the worker is far enough along.
bool ReadyToClose() {
  if (mode == Mode::kExport) return !window->BookEmpty();
  return workerCalls.load() >= 200;
}

void WriteMarker(const std::string& text) {
  if (FILE* file = _wfopen(marker.c_str(), L"wb")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
}

// Activate: makes the window the active one of this thread again, should a
// test running beside this one have put a window in front meanwhile; as a
// reader's click on it would, that gives the focus back to the control the
// window keeps it for.
void Activate() {
  if (GetActiveWindow() != window->hwnd()) SetActiveWindow(window->hwnd());
}

// PressEscape: Esc as the message loop gets it: in the control with the
// focus, or, when no window has the focus, as a system key in the active
// window, where no dialog key reaches.
void PressEscape() {
  Activate();
  HWND focus = GetFocus();
  MSG escape{focus, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  if (focus == nullptr) escape = MSG{window->hwnd(), WM_SYSKEYDOWN, VK_ESCAPE, 1, 0, {}};
  ProcessMessage(escape);
}

void Close() {
  WriteMarker("closing while the worker waits\n");
  if (mode == Mode::kCloseBox) {
    SendMessageW(window->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    PressEscape();
  }
}

// FocusName: the form's name of the control with the focus.
std::string FocusName() {
  const HWND focus = GetFocus();
  if (focus == nullptr) return "nothing";
  if (focus == window->hwnd()) return "the window";
  const std::pair<HWND, const char*> names[] = {{window->编辑框1, "编辑框1"},
                                                {window->按钮1, "按钮1"},
                                                {window->按钮2, "按钮2"},
                                                {window->超级列表框1, "超级列表框1"}};
  for (const auto& [hwnd, name] : names) {
    if (focus == hwnd) return name;
  }
  return "another window";
}

// EscAfterClicks: a search, and in export mode an export, each started by a
// click and waited for; then Esc, which ends the process.
int EscAfterClicks() {
  SetWindowTextW(window->编辑框1, L"x");
  SendMessageW(window->按钮1, BM_CLICK, 0, 0);  // the search runs inside the click
  if (mode == Mode::kExportThenEsc) {
    LVITEMW selected{};
    selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    selected.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(window->超级列表框1, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selected));
    SendMessageW(window->按钮2, BM_CLICK, 0, 0);
    // The export has ended once its last status ("书籍:...") is shown and
    // the worker has given both buttons back.
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (GetTickCount64() < giveUp) {
      PumpWindowMessages();
      if (window->PartText(1).starts_with("\xca\xe9\xbc\xae:") && IsWindowEnabled(window->按钮1) &&
          IsWindowEnabled(window->按钮2)) {
        break;
      }
      MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
  Activate();
  WriteMarker("Esc with the focus on " + FocusName() + "\n");
  PressEscape();
  PumpWindowMessages();
  return 3;
}

// Sees every message sent to this thread's windows before it is handled; one
// sent by another thread is the worker's call, and the worker waits in it.
LRESULT CALLBACK WatchCalls(int code, WPARAM sentByThisThread, LPARAM message) {
  if (code == HC_ACTION && sentByThisThread == 0 && !closing && ReadyToClose()) {
    closing = true;
    Close();
  }
  return CallNextHookEx(nullptr, code, sentByThisThread, message);
}

void KeepCalling(MainControls c) {
  for (int i = 0;; ++i) {
    EditAppendText(c.编辑框2, "chapter text\r\n");
    SetStatus(std::to_string(i));
    ListSetCell(c.超级列表框1, ListAppendRow(c.超级列表框1), 1, "row");
    ++workerCalls;
  }
}

// StartExport: a search of the site, then an export of its first book; the
// export's worker is left running.
void StartExport() {
  SetWindowTextW(window->编辑框1, L"x");
  SendMessageW(window->按钮1, BM_CLICK, 0, 0);
  LVITEMW selected{};
  selected.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  selected.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(window->超级列表框1, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selected));
  SendMessageW(window->按钮2, BM_CLICK, 0, 0);
}

// Utf8: an argument as UTF-8, the form the program's paths take.
Text Utf8(const wchar_t* wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  Text utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(bytes) - 1);
  return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring how = argv[1];
  mode = how == L"closebox"     ? Mode::kCloseBox
         : how == L"export"     ? Mode::kExport
         : how == L"search-esc" ? Mode::kSearchThenEsc
         : how == L"export-esc" ? Mode::kExportThenEsc
                                : Mode::kEsc;
  marker = argv[2];
  SiteSettings settings;
  const bool usesSite =
      mode == Mode::kExport || mode == Mode::kSearchThenEsc || mode == Mode::kExportThenEsc;
  if (usesSite) {
    if (argc < 5) return 2;
    settings.siteBase = Utf8(argv[3]);
    settings.searchEndpoint = settings.siteBase + "/cse/search?q=";
    settings.outputDirectory = Utf8(argv[4]);
  }

  HttpGlobalInit();
  if (!PrepareWindowThread()) return 2;
  window = OpenMainWindow(settings);
  if (window == nullptr) return 2;
  if (mode == Mode::kSearchThenEsc || mode == Mode::kExportThenEsc) return EscAfterClicks();
  if (SetWindowsHookExW(WH_CALLWNDPROC, WatchCalls, nullptr, GetCurrentThreadId()) == nullptr)
    return 2;
  if (mode == Mode::kExport) {
    StartExport();
  } else {
    const MainControls controls = window->controls();
    if (!StartDetachedThread([controls] { KeepCalling(controls); })) return 2;
  }
  RunMessageLoop();
  return 3;
}

#include "win32/window_ops_win32.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "text/events.h"
#include "win32/control.h"
#include "win32/main_window.h"
#include "win32/wide_text.h"

namespace vellumara {

namespace {

constexpr wchar_t kCallWindowClass[] = L"VellumaraCalls";
// lParam: the std::function<void()> to run, owned by the waiting sender.
constexpr UINT kRunCall = WM_APP + 1;
// Apply the progress value another thread left behind.
constexpr UINT kApplyProgress = WM_APP + 2;
// Run the calls other threads left without waiting.
constexpr UINT kRunPosted = WM_APP + 3;

// Set once at installation, before any other thread starts.
DWORD windowThread = 0;
HWND callWindow = nullptr;  // message-only; lives as long as the process

// The latest progress value another thread gave, done in the low half and
// total in the high half, and whether the window has yet to show it.
std::atomic<std::uint64_t> pendingProgress{0};
std::atomic<bool> progressPending{false};

// The calls other threads left without waiting, oldest first.
struct PostedCalls {
  std::mutex mutex;
  std::deque<std::function<void()>> calls;
};

PostedCalls& Posted() {
  // Never destroyed: a worker may still be posting while the process ends.
  static PostedCalls* const posted = new PostedCalls;
  return *posted;
}

// RunPostedCalls: runs every call left so far, in order. Window's thread;
// nothing while it is already running them (a call that reads the window
// must not be overtaken by the calls after it).
void RunPostedCalls() {
  static bool running = false;
  if (running) return;
  running = true;
  PostedCalls& posted = Posted();
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(posted.mutex);
      if (posted.calls.empty()) break;
      call = std::move(posted.calls.front());
      posted.calls.pop_front();
    }
    call();
  }
  running = false;
}

bool OnWindowThreadNow() { return windowThread != 0 && GetCurrentThreadId() == windowThread; }

void ShowProgressNow(int done, int total) {
  if (MainWindow* window = MainWindow::Registered()) window->ShowProgress(done, total);
}

void ApplyPendingProgress() {
  if (!progressPending.exchange(false)) return;
  const std::uint64_t value = pendingProgress.load();
  ShowProgressNow(static_cast<int>(static_cast<std::uint32_t>(value)),
                  static_cast<int>(static_cast<std::uint32_t>(value >> 32)));
}

LRESULT CALLBACK CallWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunCall:
      // A sent message overtakes posted ones: what the caller posted before
      // this call, and its progress value, take effect first.
      ApplyPendingProgress();
      RunPostedCalls();
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    case kApplyProgress:
      ApplyPendingProgress();
      return 0;
    case kRunPosted:
      RunPostedCalls();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// OnWindowThread: runs f on the window's thread and hands back its result. From
// another thread the caller waits until the window's thread has run it, so one
// thread's calls take effect in the order made. When the call cannot be
// delivered the result is empty. What other threads left without waiting runs
// first.
template <typename F>
std::invoke_result_t<F&> OnWindowThread(F f) {
  using Result = std::invoke_result_t<F&>;
  if (OnWindowThreadNow()) {
    RunPostedCalls();
    return f();
  }
  if (callWindow == nullptr) return Result();
  if constexpr (std::is_void_v<Result>) {
    const std::function<void()> call = [&f] { f(); };
    SendMessageW(callWindow, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
  } else {
    Result result{};
    const std::function<void()> call = [&result, &f] { result = f(); };
    SendMessageW(callWindow, kRunCall, 0, reinterpret_cast<LPARAM>(&call));
    return result;
  }
}

// PostToWindowThread: runs f on the window's thread: at once on that thread;
// from another one it is queued behind that thread's earlier calls, and the
// caller goes on without waiting. The next waiting call of any thread runs
// what is queued first, so one thread's calls take effect in the order made.
void PostToWindowThread(std::function<void()> f) {
  if (OnWindowThreadNow()) {
    RunPostedCalls();
    f();
    return;
  }
  if (callWindow == nullptr) return;
  PostedCalls& posted = Posted();
  bool wake = false;
  {
    std::lock_guard lock(posted.mutex);
    wake = posted.calls.empty();
    posted.calls.push_back(std::move(f));
  }
  // One message wakes the window for a run of calls; the window empties the
  // queue before it takes the next message.
  if (wake) PostMessageW(callWindow, kRunPosted, 0, 0);
}

// WindowOf: the main window behind control when the control is of the given
// kind and its window is still there; null otherwise. Window's thread only.
MainWindow* WindowOf(Control* control, Win32Control::Kind kind) {
  Win32Control* win = Win32Control::Of(control);
  if (win == nullptr || win->kind() != kind) return nullptr;
  return win->window();
}

// HwndOf: the control's child window, null once its window is gone.
HWND HwndOf(Control* control) {
  Win32Control* win = Win32Control::Of(control);
  return win != nullptr ? win->hwnd() : nullptr;
}

Text NameBoxText(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  if (length <= 0) return {};
  std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(edit, typed.data(), length + 1);
  typed.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return WideToText(typed);
}

void NameBoxAppend(HWND edit, const Text& text) {
  // The caret goes to the end, the box scrolls to it, and the text replaces
  // the empty selection there without an undo step.
  const int length = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, length, length);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  const std::wstring wide = TextToWide(text);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
}

class Win32WindowOps final : public WindowOps {
 public:
  // The status and the hidden book buffer are written for every chapter of
  // an export: those calls do not wait for the window.
  void SetStatus(const Text& text) override {
    PostToWindowThread([text] {
      if (MainWindow* window = MainWindow::Registered()) window->SetPartText(1, text);
    });
  }

  void SetStatusTip(const Text& tip) override {
    OnWindowThread([&] {
      if (MainWindow* window = MainWindow::Registered()) window->SetPartTip(1, tip);
    });
  }

  void StatusSetText(Control* bar, int part, const Text& text) override {
    OnWindowThread([&] {
      if (MainWindow* window = WindowOf(bar, Win32Control::Kind::kStatusBar)) {
        window->SetPartText(part, text);
      }
    });
  }

  Text StatusPartText(Control* bar, int part) override {
    return OnWindowThread([&]() -> Text {
      MainWindow* window = WindowOf(bar, Win32Control::Kind::kStatusBar);
      return window != nullptr ? window->PartText(part) : Text();
    });
  }

  void SetControlDisabled(Control* control, bool disabled) override {
    OnWindowThread([&] {
      Win32Control* win = Win32Control::Of(control);
      if (win != nullptr && win->window() != nullptr) {
        win->window()->SetControlEnabled(win->hwnd(), !disabled);
      }
    });
  }

  bool ControlDisabled(Control* control) override {
    return OnWindowThread([&] {
      HWND hwnd = HwndOf(control);
      return hwnd != nullptr && !IsWindowEnabled(hwnd);
    });
  }

  void ListClear(Control* list) override {
    OnWindowThread([&] {
      if (MainWindow* window = WindowOf(list, Win32Control::Kind::kList)) window->ClearRows();
    });
  }

  int ListAppendRow(Control* list) override {
    return OnWindowThread([&] {
      MainWindow* window = WindowOf(list, Win32Control::Kind::kList);
      return window != nullptr ? window->AppendRow() : -1;
    });
  }

  void ListSetCell(Control* list, int row, int column, const Text& text) override {
    OnWindowThread([&] {
      if (MainWindow* window = WindowOf(list, Win32Control::Kind::kList)) {
        window->SetCell(row, column, text);
      }
    });
  }

  void ListSetCellTip(Control* list, int row, int column, const Text& tip) override {
    OnWindowThread([&] {
      if (MainWindow* window = WindowOf(list, Win32Control::Kind::kList)) {
        window->SetCellTip(row, column, tip);
      }
    });
  }

  int ListSelectedRow(Control* list) override {
    return OnWindowThread([&] {
      MainWindow* window = WindowOf(list, Win32Control::Kind::kList);
      return window != nullptr ? window->SelectedRow() : -1;
    });
  }

  Text ListCellText(Control* list, int row, int column) override {
    return OnWindowThread([&]() -> Text {
      MainWindow* window = WindowOf(list, Win32Control::Kind::kList);
      return window != nullptr ? window->Cell(row, column) : Text();
    });
  }

  Text EditGetText(Control* box) override {
    return OnWindowThread([&]() -> Text {
      if (MainWindow* window = WindowOf(box, Win32Control::Kind::kBookBuffer))
        return window->Book();
      if (WindowOf(box, Win32Control::Kind::kNameBox) != nullptr) return NameBoxText(HwndOf(box));
      return Text();
    });
  }

  void EditAppendText(Control* box, Text text) override {
    if (text.empty() || box == nullptr) return;
    if (Win32Control::Of(box)->kind() == Win32Control::Kind::kBookBuffer) {
      PostToWindowThread([box, text = std::move(text)]() mutable {
        if (MainWindow* window = WindowOf(box, Win32Control::Kind::kBookBuffer)) {
          window->AppendBook(std::move(text));
        }
      });
      return;
    }
    OnWindowThread([&] {
      if (WindowOf(box, Win32Control::Kind::kNameBox) != nullptr) NameBoxAppend(HwndOf(box), text);
    });
  }

  std::vector<Text> EditTakeText(Control* box) override {
    return OnWindowThread([&]() -> std::vector<Text> {
      if (MainWindow* window = WindowOf(box, Win32Control::Kind::kBookBuffer)) {
        return window->TakeBook();
      }
      std::vector<Text> taken;
      if (WindowOf(box, Win32Control::Kind::kNameBox) != nullptr) {
        Text name = NameBoxText(HwndOf(box));
        if (!name.empty()) taken.push_back(std::move(name));
        SetWindowTextW(HwndOf(box), L"");
      }
      return taken;
    });
  }

  void EditClear(Control* box) override {
    OnWindowThread([&] {
      if (MainWindow* window = WindowOf(box, Win32Control::Kind::kBookBuffer)) window->ClearBook();
      if (WindowOf(box, Win32Control::Kind::kNameBox) != nullptr) SetWindowTextW(HwndOf(box), L"");
    });
  }

  void ProgressShow(int done, int total) override {
    if (OnWindowThreadNow()) {
      ShowProgressNow(done, total);
      return;
    }
    // Nothing waits on the progress bar: another thread leaves the latest
    // value and wakes the window. Its next waiting call shows the value
    // first, so the order of that thread's calls holds.
    pendingProgress.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(done)) |
                          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(total)) << 32));
    progressPending.store(true);
    if (callWindow != nullptr) PostMessageW(callWindow, kApplyProgress, 0, 0);
  }

  void OnClicked(Control* button, std::function<void()> handler) override {
    if (!handler) return;
    OnWindowThread([&] {
      if (MainWindow* window = WindowOf(button, Win32Control::Kind::kButton)) {
        window->AddClickHandler(HwndOf(button), std::move(handler));
      }
    });
  }
};

}  // namespace

bool InstallWin32WindowOps() {
  if (callWindow != nullptr) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CallWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kCallWindowClass;
  if (RegisterClassExW(&wc) == 0) return false;
  callWindow = CreateWindowExW(0, kCallWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
  if (callWindow == nullptr) return false;
  windowThread = GetCurrentThreadId();
  // Never destroyed: a worker may still be calling in while the process ends.
  static Win32WindowOps* const ops = new Win32WindowOps;
  InstallWindowOps(ops);
  InstallEventPump(EventPump{
      [] {
        if (OnWindowThreadNow()) PumpWindowMessages();
      },
      [] { return OnWindowThreadNow(); },
  });
  return true;
}

void ProcessMessage(MSG& message) {
  HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (MainWindow::IsMainWindow(root) && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void PumpWindowMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    ProcessMessage(message);
  }
}

int RunMessageLoop() {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    ProcessMessage(message);
  }
}

}  // namespace vellumara

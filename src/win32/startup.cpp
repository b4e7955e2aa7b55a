#include "win32/startup.h"

#include <windows.h>

#include <commctrl.h>

#include "http/request.h"
#include "scrape/commands.h"
#include "text/files.h"
#include "win32/window_ops_win32.h"

namespace vellumara {

bool PrepareWindowThread() {
  // Books are written next to the program; a failure here leaves the current
  // directory as it is, and the written paths are absolute anyway.
  (void)EnterRunDirectory();
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC =
      ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS;
  if (!InitCommonControlsEx(&classes)) return false;
  return InstallWin32WindowOps();
}

MainWindow* OpenMainWindow(const SiteSettings& settings) {
  auto* window = new MainWindow;
  if (!window->Create()) {
    delete window;
    return nullptr;
  }
  // Closing ends the program at once: an export's worker may be waiting on the
  // window and must not keep the process alive.
  window->SetClosedHook([] { ExitProcessNow(0); });
  AttachCommands(window->controls(), settings);
  window->Show();
  return window;
}

int RunProgram(const SiteSettings& settings) {
  // The HTTP library is set up before anything can start a thread.
  HttpGlobalInit();
  if (!PrepareWindowThread()) return 1;
  if (OpenMainWindow(settings) == nullptr) return 0;
  return RunMessageLoop();
}

}  // namespace vellumara

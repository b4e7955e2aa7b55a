// Start-up of the Win32 program, shared by wWinMain and the test programs
// that must start exactly as the program does.
//
//   int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
//     return RunProgram();
//   }
//
// or, step by step, as a test program does:
//   HttpGlobalInit();
//   if (!PrepareWindowThread()) return 1;
//   MainWindow* window = OpenMainWindow(settings);
//   return RunMessageLoop();
#pragma once

#include "scrape/site.h"
#include "win32/main_window.h"

namespace vellumara {

// PrepareWindowThread: makes the program's directory the current one, loads
// the common controls and installs the window operations and the event pump
// for the calling thread, which becomes the window's thread. Call before any
// other thread starts; false when the window system cannot be set up.
[[nodiscard]] bool PrepareWindowThread();

// OpenMainWindow: builds and shows the main window with the commands attached
// (using settings); closing it ends the process at once with status 0, even
// with an export half done. Null when the window cannot be made. The window
// is never deleted: it lives until the process ends.
MainWindow* OpenMainWindow(const SiteSettings& settings = {});

// RunProgram: the whole program: the HTTP library, the window thread, the
// window and the message loop. Its exit status: 0, also when no window could
// be made (the loop then ends at once), 1 when the window system could not be
// set up.
int RunProgram(const SiteSettings& settings = {});

}  // namespace vellumara

// The Win32 front end's window operations, event pump and message loop.
//
//   InitCommonControlsEx(&classes);
//   if (!InstallWin32WindowOps()) return 1;
//   MainWindow window; ...
//   return RunMessageLoop();
//
// The thread that installs them is the window's thread. Another thread's
// operation is sent to that thread and waits there until it has been carried
// out, as SendMessage does; ProgressShow alone only posts its value.
#pragma once

#include <windows.h>

namespace vellumara {

// InstallWin32WindowOps: makes the window operations act on the MainWindow
// behind each control (SetStatus and ProgressShow on the newest one) and
// PumpEvents dispatch this thread's messages. Call once on the window's
// thread before any other thread starts; false when the hidden window that
// receives other threads' calls cannot be made.
[[nodiscard]] bool InstallWin32WindowOps();

// ProcessMessage: one message as the loop handles it: the dialog keys of a
// main window first (Tab, Esc; Enter does nothing), then translation and
// dispatch.
void ProcessMessage(MSG& message);

// PumpWindowMessages: dispatches everything waiting for the calling thread,
// the calls of other threads included, and returns when nothing is left. A
// quit message is put back for the loop that waits for it.
void PumpWindowMessages();

// RunMessageLoop: dispatches messages until the quit message; its exit code.
int RunMessageLoop();

}  // namespace vellumara

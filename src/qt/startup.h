// Start-up of the Qt program, shared by main and the test programs that must
// start exactly as the program does.
//
//   HttpGlobalInit();
//   QApplication app(argc, argv);
//   PrepareWindowThread();
//   OpenMainWindow();
//   return app.exec();
#pragma once

#include "qt/main_window.h"
#include "scrape/site.h"

namespace vellumara {

// PrepareWindowThread: makes the program's directory the current one and
// installs the Qt window operations and event pump. Call on the window's
// thread right after the QApplication is made, before any other thread starts.
void PrepareWindowThread();

// OpenMainWindow: builds and shows the main window with the commands attached
// (using settings), deleted when closed; closing ends the process at once,
// even with an export half done. The window belongs to Qt.
MainWindow* OpenMainWindow(const SiteSettings& settings = {});

}  // namespace vellumara

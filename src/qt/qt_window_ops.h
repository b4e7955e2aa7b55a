// The Qt front end's window operations and event pump.
//
//   QApplication app(argc, argv);
//   InstallQtWindowOps();
//   auto* window = new MainWindow;
#pragma once

namespace vellumara {

// InstallQtWindowOps: makes the window operations act on the newest
// MainWindow (through the handles its controls() gives) and PumpEvents
// dispatch the window's events. Call once, after the QApplication exists and
// before any other thread starts.
void InstallQtWindowOps();

}  // namespace vellumara

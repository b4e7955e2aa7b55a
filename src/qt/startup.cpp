#include "qt/startup.h"

#include <QApplication>

#include "qt/qt_window_ops.h"
#include "scrape/commands.h"
#include "text/files.h"

namespace vellumara {

void PrepareWindowThread() {
  // Books are written next to the program; a failure here leaves the current
  // directory as it is, and the written paths are absolute anyway.
  (void)EnterRunDirectory();
  InstallQtWindowOps();
}

MainWindow* OpenMainWindow(const SiteSettings& settings) {
  auto* window = new MainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Closing ends the program at once: an export's worker may be waiting on the
  // window and must not keep the process alive.
  window->SetClosedHook([] { ExitProcessNow(0); });
  window->show();
  window->activateWindow();
  AttachCommands(window->controls(), settings);
  return window;
}

}  // namespace vellumara

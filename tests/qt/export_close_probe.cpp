// Test program: the program's window with its commands against a test site,
// closed by Esc while an export is under way. The process must end at once
// with status 0, and leave in the output directory either nothing or the whole
// book, never a part of it or a temporary file.
//
//   export_close_probe chapter|write <search endpoint> <site base> <output directory>
//
// chapter: closes when the first chapter's status arrives; the worker waits in
//   that call while the window closes under it.
// write: closes while the book's file is being written, and holds the write
//   until the window has begun to close.
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "http/request.h"
#include "qt/startup.h"
#include "text/codepage.h"
#include "text/files.h"

namespace {

using namespace vellumara;

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

std::atomic<bool> closing{false};
QPointer<MainWindow> theWindow;

// Sees the close begin on the window's thread, right before the window's own
// close handling ends the program.
class CloseWatch final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) closing = true;
    return QObject::eventFilter(watched, event);
  }
};

// Runs on the export's worker inside the write: asks the window to close and
// waits until it has begun, then a little longer, so that the program is
// ending while the temporary file is still there.
void CloseDuringTheWrite() {
  Say("closing during the write");
  QMetaObject::invokeMethod(
      theWindow.data(), [] { QTest::keyClick(theWindow.data(), Qt::Key_Escape); },
      Qt::QueuedConnection);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!closing && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const bool duringWrite = std::strcmp(argv[1], "write") == 0;
  HttpGlobalInit();
  QApplication app(argc, argv);
  PrepareWindowThread();

  SiteSettings settings;
  settings.searchEndpoint = argv[2];
  settings.siteBase = argv[3];
  settings.outputDirectory = argv[4];

  MainWindow* window = OpenMainWindow(settings);
  theWindow = window;
  CloseWatch watch;
  window->installEventFilter(&watch);

  if (duringWrite) {
    internal::SetWriteHookForTests(CloseDuringTheWrite);
  } else {
    const Text working = Utf8ToGbk("正在处理 《");
    window->状态条1->SetTextObserver([window, working](int part, const Text& text) {
      if (part == 1 && text.starts_with(working)) {
        Say("closing during the export");
        QTest::keyClick(window, Qt::Key_Escape);
      }
    });
  }
  QTimer::singleShot(0, window, [window] {
    window->编辑框1->setText("x");
    window->按钮1->click();
    // A search that listed nothing (a slow machine, a broken site) is a
    // failure to report, not a row to select.
    if (window->超级列表框1->topLevelItemCount() == 0) {
      Say("the search listed no book, so there was nothing to export");
      std::_Exit(4);
    }
    window->超级列表框1->topLevelItem(0)->setSelected(true);
    window->按钮2->click();
  });
  app.exec();
  // Only reached when closing did not end the program.
  std::_Exit(3);
}

// Start-up: the window, its commands and the event loop.
#include <QApplication>

#include "http/request.h"
#include "qt/startup.h"
#include "scrape/site_start.h"

int main(int argc, char** argv) {
  using namespace vellumara;
  // The HTTP library is set up before anything can start a thread; the window
  // system starts one of its own.
  HttpGlobalInit();

  // The program takes no options: Qt sees the program name alone.
  int qtArgc = 1;
  char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("vellumara"), nullptr};
  QApplication app(qtArgc, qtArgv);
  PrepareWindowThread();
  // The site file is read once, here; the window's status says what came of it.
  OpenMainWindow(StartSite());
  return app.exec();
}

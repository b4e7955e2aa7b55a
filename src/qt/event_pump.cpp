/*
 * Installs two callbacks for the event pump: one drains Qt's pending events, the other tells
 * whether the caller runs on the application's thread, false before any QCoreApplication exists.
 */
#include "qt/event_pump.h"

#include <QCoreApplication>
#include <QThread>

#include "text/events.h"

namespace vellumara {

namespace {

bool IsWindowThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

void InstallWindowEventPump() {
  InstallEventPump(EventPump{
      [] {
        if (IsWindowThread()) QCoreApplication::processEvents();
      },
      [] { return IsWindowThread(); },
  });
}

}  // namespace vellumara

// A shown main window for each test, deleted afterwards.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QThread>

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "qt/main_window.h"
#include "window/window_ops.h"

namespace vellumara {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = new MainWindow;
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.data()));
    c_ = window_->controls();
  }
  void TearDown() override { delete window_.data(); }

  // Activate: makes the window the active one, so the focus and the keyboard
  // work as for a user; whether it became active.
  [[nodiscard]] bool Activate() {
    window_->activateWindow();
    return QTest::qWaitForWindowActive(window_.data());
  }

  QPointer<MainWindow> window_;
  MainControls c_;
};

// WaitFor: runs this thread's events, the calls other threads wait on
// included, until done() holds; whether it does. Each call of a worker into
// the window is answered within a few milliseconds. The bound only keeps a
// broken window from hanging the test.
[[nodiscard]] inline bool WaitFor(const std::function<bool()>& done,
                                  std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return done();
}

// SearchIn: types name into window's name box and clicks "搜  索"; the search
// runs inside the click. The number of rows it lists.
inline int SearchIn(MainWindow& window, const QString& name) {
  window.编辑框1->setText(name);
  window.按钮1->click();
  return window.超级列表框1->topLevelItemCount();
}

// ExportIn: selects row of window's list (none for -1), clicks "生成TXT" and
// runs the events until the worker has enabled both buttons again; whether
// it did.
[[nodiscard]] inline bool ExportIn(MainWindow& window, int row) {
  window.超级列表框1->clearSelection();
  if (row >= 0) window.超级列表框1->topLevelItem(row)->setSelected(true);
  window.按钮2->click();
  return WaitFor([&window] { return window.按钮1->isEnabled() && window.按钮2->isEnabled(); });
}

// Shown: what the user sees for a UTF-8 literal.
inline QString Shown(const char* utf8) { return QString::fromUtf8(utf8); }

// CellTipLines: the lines a cell's tooltip shows under the cell's text, as
// UTF-8 with LF between them; empty when it has none.
inline std::string CellTipLines(const MainWindow& window, int row, int column) {
  const QTreeWidgetItem* item = window.超级列表框1->topLevelItem(row);
  if (item == nullptr) return {};
  const QString tip = item->toolTip(column);
  const qsizetype end = tip.indexOf(QLatin1Char('\n'));
  return end < 0 ? std::string() : tip.mid(end + 1).toStdString();
}

}  // namespace vellumara

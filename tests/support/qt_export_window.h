// Drives the real Qt window (offscreen) as a user would: type, search, pick a
// row, export, and run the event loop as the program does until the export has
// ended.
//
//   ScratchDir dir;
//   settings.outputDirectory = dir.Out().string();
//   ExportWindow ui(settings);
//   ui.Search("x");
//   Text status = ui.Export(0);
#pragma once

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "qt/main_window.h"
#include "scrape/commands.h"
#include "support/bytes.h"
#include "support/scratch_dir.h"
#include "text/text.h"

namespace vellumara::test {

class ExportWindow {
 public:
  explicit ExportWindow(const SiteSettings& settings) {
    window_.show();
    AttachCommands(window_.controls(), settings);
  }

  [[nodiscard]] MainWindow& window() { return window_; }
  [[nodiscard]] Text Status() const { return window_.状态条1->PartText(1); }
  [[nodiscard]] int Rows() const { return window_.超级列表框1->topLevelItemCount(); }
  [[nodiscard]] Text Cell(int row, int column) {
    return ListCellText(window_.controls().超级列表框1, row, column);
  }

  // Search: types name and clicks "搜  索"; the search runs inside the click.
  // Yields the number of rows.
  int Search(const QString& name) {
    window_.编辑框1->setText(name);
    window_.按钮1->click();
    return Rows();
  }

  // Export: selects row, clicks "生成TXT" and runs the event loop until the
  // worker has enabled both buttons again. Yields the final status; a failure
  // when the export does not end in time.
  Text Export(int row) {
    window_.超级列表框1->clearSelection();
    if (row >= 0 && row < Rows()) window_.超级列表框1->topLevelItem(row)->setSelected(true);
    window_.按钮2->click();
    EXPECT_TRUE(RunUntilIdle()) << "the export did not end";
    return Status();
  }

  // RunUntilIdle: the event loop as the program runs it, so the worker's
  // calls into the window are answered at once. False when it did not end.
  // The limit only ends a broken export; a slow build (the sanitizers, a busy
  // machine) must never reach it, so a hang is the test runner's to catch.
  bool RunUntilIdle(std::chrono::seconds limit = std::chrono::hours(1)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (Idle() || std::chrono::steady_clock::now() > deadline) loop.quit();
    });
    poll.start(5);
    loop.exec();
    return Idle();
  }
  [[nodiscard]] bool Idle() const {
    return window_.按钮1->isEnabled() && window_.按钮2->isEnabled();
  }

 private:
  MainWindow window_;
};

}  // namespace vellumara::test

// The window operations of the Qt window: the contract every front end keeps,
// and what the widgets show, calls from another thread, and a closed window.
#include <QCoreApplication>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QProgressBar>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qt/window_fixture.h"
#include "support/probe_run.h"
#include "text/codepage.h"
#include "text/events.h"
#include "window/window_ops_contract.h"

namespace vellumara {
namespace {

// RunWorker: runs work on a thread of its own while this thread dispatches the
// calls it makes, and returns once the work is done.
void RunWorker(const std::function<void()>& work) {
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    finished = true;
    // Wake the wait below.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
  });
  while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
}

using WindowOpsTest = WindowTest;

TEST_F(WindowOpsTest, CellsShowTheirTextInUnicode) {
  const int row = ListAppendRow(c_.超级列表框1);
  ListSetCell(c_.超级列表框1, row, 1, "\xd0\xa1\xcb\xb5");  // 小说
  ListSetCell(c_.超级列表框1, row, 2, "a\r\nb");
  EXPECT_EQ(window_->超级列表框1->topLevelItem(row)->text(1), Shown("小说"));
  EXPECT_EQ(window_->超级列表框1->topLevelItem(row)->text(2), QStringLiteral("a  b"));
  // A megabyte cell is shown cut short but read back whole.
  const Text huge(1 << 20, 'x');
  ListSetCell(c_.超级列表框1, row, 3, huge);
  EXPECT_LT(window_->超级列表框1->topLevelItem(row)->text(3).size(), 10000);
  EXPECT_EQ(ListCellText(c_.超级列表框1, row, 3), huge);
}

TEST_F(WindowOpsTest, BufferBytesNeverReachTheHiddenWidget) {
  EditAppendText(c_.编辑框2, "a\r\nb");
  EXPECT_TRUE(window_->编辑框2->toPlainText().isEmpty());
  EXPECT_FALSE(window_->编辑框2->isVisible());
}

TEST_F(WindowOpsTest, NameBoxGivesBackEveryCharacter) {
  // Typed through an input method, as Chinese is.
  QInputMethodEvent typed;
  typed.setCommitString(QString::fromUtf8("中文\xf0\x9f\x98\x80x"));  // 中文, an emoji, x
  QCoreApplication::sendEvent(window_->编辑框1, &typed);
  ASSERT_EQ(window_->编辑框1->text(), QString::fromUtf8("中文\xf0\x9f\x98\x80x"));
  EXPECT_EQ(EditGetText(c_.编辑框1), Utf8ToText("中文😀x"));

  // Appending goes after the last character and leaves the caret there.
  EditAppendText(c_.编辑框1, "\xd7\xf7");  // 作
  EXPECT_EQ(EditGetText(c_.编辑框1), Utf8ToText("中文😀x作"));
  EXPECT_EQ(window_->编辑框1->cursorPosition(), window_->编辑框1->text().size());
  EditClear(c_.编辑框1);
  EXPECT_EQ(EditGetText(c_.编辑框1), "");
}

// --- from another thread ---------------------------------------------------

TEST_F(WindowOpsTest, WorkerCallsWaitAndKeepTheirOrder) {
  // These count on the window's thread what has been carried out so far.
  std::atomic<int> rowsAdded{0};
  std::atomic<int> nameChanges{0};
  QObject::connect(window_->超级列表框1->model(), &QAbstractItemModel::rowsInserted,
                   [&rowsAdded] { ++rowsAdded; });
  QObject::connect(window_->编辑框1, &QLineEdit::textChanged, [&nameChanges] { ++nameChanges; });

  constexpr int kRows = 200;
  int late = 0;  // a call that returned before it was carried out
  int wrongIndex = 0;
  int wrongStatus = 0;
  RunWorker([&] {
    for (int i = 0; i < kRows; ++i) {
      const Text number = std::to_string(i);
      const int row = ListAppendRow(c_.超级列表框1);
      if (row != i) ++wrongIndex;
      if (rowsAdded.load() != i + 1) ++late;
      ListSetCell(c_.超级列表框1, row, 1, number);
      EditAppendText(c_.编辑框1, "x");
      if (nameChanges.load() != i + 1) ++late;
      EditAppendText(c_.编辑框2, number + ",");
      SetStatus(number);
      if (StatusPartText(c_.状态条1, 1) != number) ++wrongStatus;
    }
    SetControlDisabled(c_.按钮1, true);
    if (!ControlDisabled(c_.按钮1)) ++late;
  });
  EXPECT_EQ(late, 0);
  EXPECT_EQ(wrongIndex, 0);
  EXPECT_EQ(wrongStatus, 0);

  Text expected;
  for (int i = 0; i < kRows; ++i) {
    EXPECT_EQ(ListCellText(c_.超级列表框1, i, 1), std::to_string(i));
    expected += std::to_string(i) + ",";
  }
  EXPECT_EQ(EditGetText(c_.编辑框2), expected);
  EXPECT_EQ(EditGetText(c_.编辑框1), Text(kRows, 'x'));
  EXPECT_FALSE(window_->按钮1->isEnabled());
}

// --- a closed window ---------------------------------------------------------

TEST_F(WindowOpsTest, ClosedWindowLeavesItsWidgetsAlone) {
  ListSetCell(c_.超级列表框1, ListAppendRow(c_.超级列表框1), 1, "kept");
  QProgressBar* progress = window_->状态条1->progressBar();
  const int value = progress->value();
  const int maximum = progress->maximum();
  window_->close();
  int clicks = 0;
  EXPECT_EQ(test::InertReads(c_, clicks), test::kInertReads);
  // No handler was bound, the progress bar neither moved nor was set to
  // show, the rest stayed as it was.
  EXPECT_TRUE(window_->按钮1->isEnabled());
  EXPECT_EQ(window_->超级列表框1->topLevelItemCount(), 1);
  window_->按钮2->click();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(progress->isHidden());
  EXPECT_EQ(progress->value(), value);
  EXPECT_EQ(progress->maximum(), maximum);
}

// --- the contract, against this window -----------------------------------------

class QtTestWindow final : public test::TestWindow {
 public:
  QtTestWindow() : window_(new MainWindow) {
    window_->show();
    controls_ = window_->controls();
  }
  ~QtTestWindow() override { Destroy(); }

  [[nodiscard]] bool Exposed() { return QTest::qWaitForWindowExposed(window_.data()); }

  MainControls Controls() const override { return controls_; }
  void SelectRow(int row) override {
    QTreeWidget* list = window_->超级列表框1;
    list->clearSelection();
    list->setCurrentItem(row < 0 ? nullptr : list->topLevelItem(row));
  }
  void Click(Control* button) override {
    QTest::mouseClick(button == controls_.按钮1 ? window_->按钮1 : window_->按钮2, Qt::LeftButton);
  }
  void Close() override { window_->close(); }
  void Destroy() override {
    if (window_) window_->close();
    delete window_.data();
  }
  void RunWorker(const std::function<void()>& work) override { vellumara::RunWorker(work); }
  std::string CellTipLines(int row, int column) override {
    return vellumara::CellTipLines(*window_, row, column);
  }

 private:
  QPointer<MainWindow> window_;
  MainControls controls_;
};

std::unique_ptr<test::TestWindow> OpenQtWindow() {
  auto window = std::make_unique<QtTestWindow>();
  if (!window->Exposed()) return nullptr;
  return window;
}

using test::WindowOpsContract;
INSTANTIATE_TEST_SUITE_P(Qt, WindowOpsContract,
                         ::testing::Values(test::TestWindowFactory{"main", &OpenQtWindow}));

// --- closing while a worker waits, in a process of its own -----------------------

class CloseWhileBusyTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CloseWhileBusyTest, EndsTheProgramWithStatusZero) {
  test::ProbeRun run =
      test::RunProbe(QStringLiteral(VELLUMARA_CLOSE_PROBE), {QString::fromLatin1(GetParam())});
  ASSERT_TRUE(run.finished) << "the program did not end after its window was closed";
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.output.contains("closing while the worker waits"));
}

INSTANTIATE_TEST_SUITE_P(Path, CloseWhileBusyTest, ::testing::Values("esc", "closebox"));

}  // namespace
}  // namespace vellumara

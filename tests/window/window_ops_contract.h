// The contract of the window operations, written once and run against every
// front end: exact bytes in and out, the list's rows, calls from another
// thread while the window's thread is busy, which window the status goes to,
// and a closed window. A front end's test program includes this header once
// and instantiates the suite with a factory of its own shown main windows:
//
//   std::unique_ptr<test::TestWindow> OpenQtWindow() { ... }
//   INSTANTIATE_TEST_SUITE_P(Qt, WindowOpsContract,
//                            ::testing::Values(test::TestWindowFactory{"main", &OpenQtWindow}));
//
// What only one front end can see (the widgets themselves) stays in its own
// tests.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "text/codepage.h"
#include "text/events.h"
#include "window/window_ops.h"

namespace vellumara::test {

// A shown main window of one front end, and what only that front end can do
// with it: what a user does, and running a worker while the window's thread
// answers its calls. Used on the window's thread.
class TestWindow {
 public:
  TestWindow() = default;
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  // Destroys the window, when Destroy has not.
  virtual ~TestWindow() = default;

  // Controls: the window's controls, as the commands get them.
  [[nodiscard]] virtual MainControls Controls() const = 0;
  // SelectRow: selects the list's row as a click on it does; -1 selects none.
  virtual void SelectRow(int row) = 0;
  // Click: a user's click on button (one of the controls' two buttons).
  virtual void Click(Control* button) = 0;
  // Close: the user closes the window; the program's window object stays.
  virtual void Close() = 0;
  // Destroy: the window object goes too.
  virtual void Destroy() = 0;
  // RunWorker: runs work on a thread of its own while this thread answers
  // the calls it makes; returns once the work is done.
  virtual void RunWorker(const std::function<void()>& work) = 0;
  // CellTipLines: the lines the list cell's tooltip shows under the cell's
  // own text, LF between them, in UTF-8; empty when it shows none.
  [[nodiscard]] virtual std::string CellTipLines(int row, int column) = 0;
};

// What the suite is run with: open makes a shown main window of one front
// end, null when it could not; name is shown in the tests' names.
struct TestWindowFactory {
  const char* name;
  std::unique_ptr<TestWindow> (*open)();
};
inline void PrintTo(const TestWindowFactory& factory, std::ostream* out) { *out << factory.name; }

// InertReads: makes every operation on the controls of a closed window and
// counts the reads that came back empty, as they must: kInertReads. The
// handler bound on 按钮2 counts into clicks, which must outlive the window.
inline int InertReads(const MainControls& c, int& clicks) {
  SetStatus("s");
  StatusSetText(c.状态条1, 1, "s");
  SetControlDisabled(c.按钮1, true);
  ListClear(c.超级列表框1);
  ListSetCell(c.超级列表框1, 0, 1, "s");
  ListSetCellTip(c.超级列表框1, 0, 1, "s");
  EditAppendText(c.编辑框2, "s");
  EditAppendText(c.编辑框1, "s");
  EditClear(c.编辑框2);
  ProgressShow(1, 2);
  OnClicked(c.按钮2, [&clicks] { ++clicks; });
  int inert = 0;
  inert += StatusPartText(c.状态条1, 0).empty();
  inert += !ControlDisabled(c.按钮1);
  inert += ListAppendRow(c.超级列表框1) == -1;
  inert += ListSelectedRow(c.超级列表框1) == -1;
  inert += ListCellText(c.超级列表框1, 0, 1).empty();
  inert += EditGetText(c.编辑框2).empty();
  inert += EditGetText(c.编辑框1).empty();
  inert += EditTakeText(c.编辑框2).empty();
  return inert;
}
inline constexpr int kInertReads = 8;

class WindowOpsContract : public ::testing::TestWithParam<TestWindowFactory> {
 protected:
  void SetUp() override {
    window_ = GetParam().open();
    ASSERT_TRUE(window_) << "the window did not open";
    c_ = window_->Controls();
  }
  void TearDown() override { window_.reset(); }

  std::unique_ptr<TestWindow> window_;
  MainControls c_;
};

// Byte texts that must come back exactly as given.
struct BytesCase {
  const char* name;
  Text bytes;
};

inline std::vector<BytesCase> BytesCases() {
  Text book;
  for (int i = 0; i < 50000; ++i) book += "\xd5\xc2";  // 章, 100 KB
  return {
      {"empty", ""},
      {"ascii", "http://book.example/12/index.html"},
      {"chinese", "\xd0\xa1\xcb\xb5\xc3\xfb"},    // 小说名
      {"cut final lead byte", "ab\xd6\xd0\xce"},  // ab 中 + half of 文
      {"lone high bytes", "\x80\xff\xfe"},
      {"line breaks and tab", "a\r\nb\n\tc\r"},
      {"markup", "<b>&nbsp;</b>"},
      {"long", book},
  };
}

TEST_P(WindowOpsContract, CellsPartsAndBufferKeepTheirBytes) {
  const int row = ListAppendRow(c_.超级列表框1);
  ASSERT_EQ(row, 0);
  for (const BytesCase& c : BytesCases()) {
    SCOPED_TRACE(c.name);
    for (int column = 0; column < 5; ++column) {
      ListSetCell(c_.超级列表框1, row, column, c.bytes);
      EXPECT_EQ(ListCellText(c_.超级列表框1, row, column), c.bytes);
    }
    StatusSetText(c_.状态条1, 1, c.bytes);
    EXPECT_EQ(StatusPartText(c_.状态条1, 1), c.bytes);
    SetStatus(c.bytes);
    EXPECT_EQ(StatusPartText(c_.状态条1, 1), c.bytes);
    EditClear(c_.编辑框2);
    EditAppendText(c_.编辑框2, c.bytes);
    EXPECT_EQ(EditGetText(c_.编辑框2), c.bytes);
  }
}

TEST_P(WindowOpsContract, BufferAppendsTheBytesAsGiven) {
  EditAppendText(c_.编辑框2, "a");
  EditAppendText(c_.编辑框2, "\r\nb");
  EXPECT_EQ(EditGetText(c_.编辑框2), "a\r\nb");
  EditAppendText(c_.编辑框2, "");
  EXPECT_EQ(EditGetText(c_.编辑框2), "a\r\nb");
}

TEST_P(WindowOpsContract, TakingTheBufferHandsOverItsPiecesAndEmptiesIt) {
  // A worker's unwaited appends are all in what it takes; the buffer then
  // starts again from nothing.
  std::vector<Text> taken;
  Text expected;
  window_->RunWorker([&] {
    for (int i = 0; i < 300; ++i) {
      EditAppendText(c_.编辑框2, std::to_string(i) + "\xd5\xc2");
      expected += std::to_string(i) + "\xd5\xc2";
    }
    EditAppendText(c_.编辑框2, "");
    taken = EditTakeText(c_.编辑框2);
  });
  ASSERT_EQ(taken.size(), 300u);
  EXPECT_EQ(taken[12], "12\xd5\xc2");
  Text joined;
  for (const Text& piece : taken) joined += piece;
  EXPECT_EQ(joined, expected);
  EXPECT_EQ(EditGetText(c_.编辑框2), "");
  EXPECT_TRUE(EditTakeText(c_.编辑框2).empty());
  EditAppendText(c_.编辑框2, "next");
  EXPECT_EQ(EditGetText(c_.编辑框2), "next");
}

TEST_P(WindowOpsContract, NameBoxTakesLongText) {
  const Text longName(100000, 'n');
  EditAppendText(c_.编辑框1, longName);
  EXPECT_EQ(EditGetText(c_.编辑框1), longName);
  EditClear(c_.编辑框1);
  EXPECT_EQ(EditGetText(c_.编辑框1), "");
  EditAppendText(c_.编辑框1, "\xd0\xa1");  // 小
  EXPECT_EQ(EditTakeText(c_.编辑框1), std::vector<Text>{"\xd0\xa1"});
  EXPECT_EQ(EditGetText(c_.编辑框1), "");
}

TEST_P(WindowOpsContract, RowsCountFromZeroAndMissingOnesAreEmpty) {
  EXPECT_EQ(ListSelectedRow(c_.超级列表框1), -1);
  EXPECT_EQ(ListAppendRow(c_.超级列表框1), 0);
  EXPECT_EQ(ListAppendRow(c_.超级列表框1), 1);
  ListSetCell(c_.超级列表框1, 1, 0, "addr");
  // cells that do not exist: read empty, written nowhere
  const int missing[][2] = {{-1, 0}, {2, 0}, {0, 5}, {0, -1}, {1, 5}};
  for (const auto& cell : missing) {
    SCOPED_TRACE(testing::Message() << cell[0] << "," << cell[1]);
    ListSetCell(c_.超级列表框1, cell[0], cell[1], "stray");
    EXPECT_EQ(ListCellText(c_.超级列表框1, cell[0], cell[1]), "");
  }
  EXPECT_EQ(ListCellText(c_.超级列表框1, 1, 0), "addr");
  EXPECT_EQ(ListCellText(c_.超级列表框1, 0, 0), "");

  window_->SelectRow(1);
  EXPECT_EQ(ListSelectedRow(c_.超级列表框1), 1);
  ListClear(c_.超级列表框1);
  EXPECT_EQ(ListSelectedRow(c_.超级列表框1), -1);
  EXPECT_EQ(ListCellText(c_.超级列表框1, ListSelectedRow(c_.超级列表框1), 0), "");
  // the stray writes made no row either
  EXPECT_EQ(ListAppendRow(c_.超级列表框1), 0);
}

TEST_P(WindowOpsContract, CellTipsShowUnderTheirCellAndGoWithTheRows) {
  Control* list = c_.超级列表框1;
  ASSERT_EQ(ListAppendRow(list), 0);
  ASSERT_EQ(ListAppendRow(list), 1);
  // a title that looks like markup is shown as it is; the last line is "…"
  const std::string lines = "第5章 路\n<b>粗</b> & 细\n…";
  ListSetCell(list, 1, 4, Utf8ToText("缺2章"));
  ListSetCellTip(list, 1, 4, Utf8ToText(lines));
  EXPECT_EQ(window_->CellTipLines(1, 4), lines);
  EXPECT_EQ(ListCellText(list, 1, 4), Utf8ToText("缺2章"));
  EXPECT_EQ(window_->CellTipLines(1, 3), "");
  EXPECT_EQ(window_->CellTipLines(0, 4), "");
  // a new text leaves the tip as it is
  ListSetCell(list, 1, 4, Utf8ToText("未生成"));
  EXPECT_EQ(window_->CellTipLines(1, 4), lines);

  // cells that do not exist: written nowhere
  const int missing[][2] = {{-1, 4}, {2, 4}, {0, 5}, {0, -1}};
  for (const auto& cell : missing) {
    SCOPED_TRACE(testing::Message() << cell[0] << "," << cell[1]);
    ListSetCellTip(list, cell[0], cell[1], "stray");
  }
  EXPECT_EQ(window_->CellTipLines(0, 4), "");
  EXPECT_EQ(ListAppendRow(list), 2);
  EXPECT_EQ(window_->CellTipLines(2, 4), "");

  // an empty tip removes it
  ListSetCellTip(list, 1, 4, "");
  EXPECT_EQ(window_->CellTipLines(1, 4), "");
  // and the rows take theirs with them
  ListSetCellTip(list, 1, 4, "x");
  ListClear(list);
  ASSERT_EQ(ListAppendRow(list), 0);
  ASSERT_EQ(ListAppendRow(list), 1);
  EXPECT_EQ(window_->CellTipLines(1, 4), "");
}

TEST_P(WindowOpsContract, DisabledButtonTakesNoClick) {
  int clicks = 0;
  OnClicked(c_.按钮2, [&clicks] { ++clicks; });
  SetControlDisabled(c_.按钮2, true);
  EXPECT_TRUE(ControlDisabled(c_.按钮2));
  window_->Click(c_.按钮2);
  EXPECT_EQ(clicks, 0);
  SetControlDisabled(c_.按钮2, false);
  EXPECT_FALSE(ControlDisabled(c_.按钮2));
  window_->Click(c_.按钮2);
  EXPECT_EQ(clicks, 1);
  // The other button is bound to nothing: clicking it does nothing.
  window_->Click(c_.按钮1);
  EXPECT_EQ(clicks, 1);
}

// --- from another thread ---------------------------------------------------

TEST_P(WindowOpsContract, WorkerIsServedWhileAHandlerPumpsEvents) {
  // As while a search runs: the window's thread is inside a click handler and
  // only PumpEvents lets the worker's calls through.
  std::atomic<bool> done{false};
  std::thread worker;
  bool onEventThread = false;
  OnClicked(c_.按钮1, [&] {
    onEventThread = OnEventThread();
    worker = std::thread([&] {
      EXPECT_FALSE(OnEventThread());
      PumpEvents();  // nothing to do here, and must return
      for (int i = 0; i < 20; ++i)
        ListSetCell(c_.超级列表框1, ListAppendRow(c_.超级列表框1), 1, "w");
      done = true;
    });
    // Generous bound so a broken pump fails instead of hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < giveUp) PumpEvents();
  });
  window_->Click(c_.按钮1);
  ASSERT_TRUE(worker.joinable()) << "the click never reached its handler";
  worker.join();
  EXPECT_TRUE(onEventThread);
  EXPECT_TRUE(done);
  EXPECT_EQ(ListCellText(c_.超级列表框1, 19, 1), "w");
  EXPECT_EQ(ListAppendRow(c_.超级列表框1), 20);
}

TEST_P(WindowOpsContract, AWorkersCallsTakeEffectInTheOrderMade) {
  // A worker's status and buffer writes do not wait for the window; its
  // waiting calls and reads after them must still find them done, in order.
  Text expected;
  int wrong = 0;
  window_->RunWorker([&] {
    for (int i = 0; i < 300; ++i) {
      const Text n = std::to_string(i);
      SetStatus(n);
      EditAppendText(c_.编辑框2, n + ",");
      expected += n + ",";
      if (i % 3 == 0) StatusSetText(c_.状态条1, 1, "w" + n);  // waits, after the queued one
      if (i % 10 == 0) {
        wrong += StatusPartText(c_.状态条1, 1) != (i % 3 == 0 ? "w" + n : n);
        wrong += EditGetText(c_.编辑框2) != expected;
      }
    }
    SetStatus("last");
    (void)StatusPartText(c_.状态条1, 0);  // the window has taken what came before
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), "last");
  EXPECT_EQ(EditGetText(c_.编辑框2), expected);
}

TEST_P(WindowOpsContract, TheWindowsNextReadSeesAWorkersUnwaitedCalls) {
  // A status, a pause in which the window may take it, then a burst of
  // statuses and appends and nothing the worker waits for: the window's own
  // thread reads the last of them at once, whether or not it has taken its
  // events since.
  window_->RunWorker([&] {
    SetStatus("first");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 50; ++i) {
      SetStatus("s" + std::to_string(i));
      EditAppendText(c_.编辑框2, "b");
    }
  });
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), "s49");
  EXPECT_EQ(EditGetText(c_.编辑框2), Text(50, 'b'));
}

// --- which window, and a closed one ------------------------------------------

TEST_P(WindowOpsContract, StatusGoesToTheNewestOpenWindow) {
  std::unique_ptr<TestWindow> second = GetParam().open();
  ASSERT_TRUE(second);
  SetStatus("second");
  EXPECT_EQ(StatusPartText(second->Controls().状态条1, 1), "second");
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), "");
  second.reset();
  SetStatus("nobody");
  EXPECT_EQ(StatusPartText(c_.状态条1, 1), "");
}

TEST_P(WindowOpsContract, ClosedWindowIgnoresEveryOperation) {
  ListSetCell(c_.超级列表框1, ListAppendRow(c_.超级列表框1), 1, "kept");
  EditAppendText(c_.编辑框2, "book");
  window_->Close();
  int clicks = 0;
  EXPECT_EQ(InertReads(c_, clicks), kInertReads);

  // and once the window object is gone, from the window's thread and another
  window_->Destroy();
  EXPECT_EQ(InertReads(c_, clicks), kInertReads);
  int inert = 0;
  window_->RunWorker([&] { inert = InertReads(c_, clicks); });
  EXPECT_EQ(inert, kInertReads);
  EXPECT_EQ(clicks, 0);
}

}  // namespace vellumara::test

// A main window without a window system: it implements the window operations
// in memory and records every call, so the commands can be tested on any
// platform, without a display and without an event loop.
//
//   FakeWindow window;                 // installed until it goes
//   AttachCommands(window.controls(), settings);
//   window.Search("斗破");             // what a user types, in UTF-8
//   Text status = window.Export(0);    // selects row 0, clicks, waits
//   EXPECT_EQ(window.Statuses()[0], ...);
//
// Calls from any thread are carried out at once under one lock, in the order
// they arrive; PumpEvents stays a no-op. Clicks run their handlers on the
// calling thread, which stands in for the window's thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "window/appended_text.h"
#include "window/window_ops.h"

namespace vellumara::test {

class FakeWindow final : public WindowOps {
 public:
  // One recorded call of ProgressShow.
  struct Progress {
    int done = 0;
    int total = 0;
    bool operator==(const Progress&) const = default;
  };

  // The window installs itself and puts back what was installed before when
  // it goes. Nothing may call a window operation after that.
  FakeWindow();
  ~FakeWindow() override;
  FakeWindow(const FakeWindow&) = delete;
  FakeWindow& operator=(const FakeWindow&) = delete;

  [[nodiscard]] MainControls controls() const { return controls_; }

  // What a user does.
  // Type: the name box's text, typed as UTF-8.
  void Type(std::string_view utf8);
  // Select: selects row, or nothing for a row that does not exist.
  void Select(int row);
  // Click: the button's handlers, on this thread; nothing when it is disabled.
  void Click(Control* button);
  // Search: types name and clicks "搜  索"; the number of rows after it.
  int Search(std::string_view utf8);
  // Export: selects row, clicks "生成TXT" and waits until both buttons are
  // enabled again; the final status. A test failure when the export does not
  // end within limit.
  Text Export(int row, std::chrono::seconds limit = std::chrono::seconds(300));
  // WaitUntil: waits until done() holds (checked after every call into the
  // window) or limit passes; whether it holds.
  bool WaitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(300));

  // What the window shows and holds.
  [[nodiscard]] Text Status() const;                 // part 1 of the status bar
  [[nodiscard]] std::vector<Text> Statuses() const;  // every text given to part 1, in order
  [[nodiscard]] Text StatusTip() const;              // part 1's tip
  [[nodiscard]] int Rows() const;
  [[nodiscard]] Text Cell(int row, int column) const;
  // CellTip: the tip last given to the cell; empty when none or for a cell
  // that does not exist.
  [[nodiscard]] Text CellTip(int row, int column) const;
  [[nodiscard]] Text Buffer() const;  // the hidden book buffer
  // Taken: what the last EditTakeText took from the buffer, joined.
  [[nodiscard]] Text Taken() const;
  [[nodiscard]] bool Disabled(Control* control) const;
  [[nodiscard]] std::vector<Progress> ProgressShown() const;
  // Idle: both buttons are enabled.
  [[nodiscard]] bool Idle() const;
  // SetCallHook: hook runs inside every call into the window, with the call's
  // name, before the call takes effect and outside the window's lock; a test
  // may block a worker there.
  void SetCallHook(std::function<void(std::string_view call)> hook);

  // The window operations.
  void SetStatus(const Text& text) override;
  void SetStatusTip(const Text& tip) override;
  void StatusSetText(Control* bar, int part, const Text& text) override;
  Text StatusPartText(Control* bar, int part) override;
  void SetControlDisabled(Control* control, bool disabled) override;
  bool ControlDisabled(Control* control) override;
  void ListClear(Control* list) override;
  int ListAppendRow(Control* list) override;
  void ListSetCell(Control* list, int row, int column, const Text& text) override;
  void ListSetCellTip(Control* list, int row, int column, const Text& tip) override;
  int ListSelectedRow(Control* list) override;
  Text ListCellText(Control* list, int row, int column) override;
  Text EditGetText(Control* box) override;
  void EditAppendText(Control* box, Text text) override;
  std::vector<Text> EditTakeText(Control* box) override;
  void EditClear(Control* box) override;
  void ProgressShow(int done, int total) override;
  void OnClicked(Control* button, std::function<void()> handler) override;

 private:
  class Piece;  // one control
  [[nodiscard]] Piece* Find(Control* control) const;
  void Called(std::string_view call);

  static constexpr int kColumns = 5;
  static constexpr int kParts = 2;
  std::vector<std::unique_ptr<Piece>> pieces_;
  MainControls controls_;
  WindowOps* previous_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void(std::string_view)> callHook_;
  std::array<Text, kParts> parts_;
  std::vector<Text> statuses_;
  Text statusTip_;
  // One row of the list: each cell's text and tip.
  struct Row {
    std::array<Text, kColumns> cells;
    std::array<Text, kColumns> tips;
  };
  std::vector<Row> rows_;
  int selected_ = -1;
  Text nameBox_;
  AppendedText buffer_;
  Text taken_;
  std::map<Control*, bool> disabled_;
  std::map<Control*, std::vector<std::function<void()>>> handlers_;
  std::vector<Progress> progress_;
};

}  // namespace vellumara::test

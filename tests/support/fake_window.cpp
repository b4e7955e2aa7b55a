/*
 * Plays the main window in memory: the constructor makes six distinct controls, installs the
 * window as the current window operations, and the destructor puts back whatever was installed
 * before. Test-side actions such as Type, Select and Click change state under mutex_, and Click
 * runs the button's handlers outside the lock. Every window operation first calls Called, so the
 * hook sees it before it takes effect, then records into the fields under mutex_ and wakes
 * changed_. WaitUntil sleeps on changed_ and so returns soon after any recorded change.
 */
#include "support/fake_window.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace vellumara::test {

class FakeWindow::Piece final : public Control {};

// Each control is its own Piece owned by pieces_, so the pointers in controls_ stay valid and
// distinct for the window's life, and Find can tell this window's controls from any other pointer.
FakeWindow::FakeWindow() {
  auto make = [this] {
    pieces_.push_back(std::make_unique<Piece>());
    return pieces_.back().get();
  };
  controls_.编辑框1 = make();
  controls_.按钮1 = make();
  controls_.按钮2 = make();
  controls_.超级列表框1 = make();
  controls_.编辑框2 = make();
  controls_.状态条1 = make();
  // Set directly rather than through StatusSetText, so this text never shows up in statuses_.
  parts_[0] = Utf8ToText("提示:");
  // Installed only after every control exists, so an operation routed here always finds them.
  previous_ = InstallWindowOps(this);
}

FakeWindow::~FakeWindow() { InstallWindowOps(previous_); }

FakeWindow::Piece* FakeWindow::Find(Control* control) const {
  for (const auto& piece : pieces_) {
    if (piece.get() == control) return piece.get();
  }
  return nullptr;
}

// The hook is copied under the lock but run without it, so it may block a worker or call back into
// the window without deadlocking on the non-recursive mutex_.
void FakeWindow::Called(std::string_view call) {
  std::function<void(std::string_view)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = callHook_;
  }
  if (hook) hook(call);
}

void FakeWindow::SetCallHook(std::function<void(std::string_view)> hook) {
  std::lock_guard lock(mutex_);
  callHook_ = std::move(hook);
}

// What a user does.

void FakeWindow::Type(std::string_view utf8) {
  std::lock_guard lock(mutex_);
  nameBox_ = Utf8ToText(utf8);
}

void FakeWindow::Select(int row) {
  std::lock_guard lock(mutex_);
  // A row past the end selects nothing: with 3 rows, Select(3) leaves -1, which ListSelectedRow
  // then reports.
  selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void FakeWindow::Click(Control* button) {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(mutex_);
    // Reading through operator[] adds an entry holding false for a button never disabled, so such
    // a button counts as enabled.
    if (disabled_[button]) return;
    // The handlers are copied so they can run after the lock is released, because they call window
    // operations that take mutex_ themselves.
    handlers = handlers_[button];
  }
  for (const auto& handler : handlers) handler();
}

int FakeWindow::Search(std::string_view utf8) {
  Type(utf8);
  Click(controls_.按钮1);
  return Rows();
}

Text FakeWindow::Export(int row, std::chrono::seconds limit) {
  Select(row);
  Click(controls_.按钮2);
  // The status comes back even after a timeout; only the expectation records the failure.
  EXPECT_TRUE(WaitUntil([this] { return Idle(); }, limit)) << "the export did not end";
  return Status();
}

bool FakeWindow::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // done() runs with the lock released, since checks such as Idle take mutex_ themselves.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Woken by every change; done() may also watch more than this window.
    std::unique_lock lock(mutex_);
    // The 20 ms timeout bounds each sleep, so a condition that no change of this window signals is
    // still checked again.
    changed_.wait_for(lock, std::chrono::milliseconds(20));
  }
  return true;
}

// What the window shows.

Text FakeWindow::Status() const {
  std::lock_guard lock(mutex_);
  return parts_[1];
}

std::vector<Text> FakeWindow::Statuses() const {
  std::lock_guard lock(mutex_);
  return statuses_;
}

int FakeWindow::Rows() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

Text FakeWindow::Cell(int row, int column) const {
  std::lock_guard lock(mutex_);
  // A cell outside the rows or the five columns reads as empty text.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= kColumns) {
    return {};
  }
  return rows_[row].cells[column];
}

Text FakeWindow::CellTip(int row, int column) const {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= kColumns) {
    return {};
  }
  return rows_[row].tips[column];
}

Text FakeWindow::Buffer() const {
  std::lock_guard lock(mutex_);
  return buffer_.Whole();
}

Text FakeWindow::Taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

bool FakeWindow::Disabled(Control* control) const {
  std::lock_guard lock(mutex_);
  const auto it = disabled_.find(control);
  return it != disabled_.end() && it->second;
}

std::vector<FakeWindow::Progress> FakeWindow::ProgressShown() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

bool FakeWindow::Idle() const { return !Disabled(controls_.按钮1) && !Disabled(controls_.按钮2); }

// The window operations.

void FakeWindow::SetStatus(const Text& text) {
  Called("SetStatus");
  // Going through StatusSetText records the text in statuses_ and clears the tip, so the hook sees
  // both call names.
  StatusSetText(controls_.状态条1, 1, text);
}

void FakeWindow::SetStatusTip(const Text& tip) {
  Called("SetStatusTip");
  std::lock_guard lock(mutex_);
  statusTip_ = tip;
  changed_.notify_all();
}

Text FakeWindow::StatusTip() const {
  std::lock_guard lock(mutex_);
  return statusTip_;
}

void FakeWindow::StatusSetText(Control* bar, int part, const Text& text) {
  Called("StatusSetText");
  {
    std::lock_guard lock(mutex_);
    if (bar != controls_.状态条1 || part < 0 || part >= kParts) return;
    parts_[part] = text;
    if (part == 1) {
      statuses_.push_back(text);
      // A new part-1 text drops the old tip, so a tip only ever belongs to the text shown with it.
      statusTip_.clear();
    }
    changed_.notify_all();
  }
}

Text FakeWindow::StatusPartText(Control* bar, int part) {
  Called("StatusPartText");
  std::lock_guard lock(mutex_);
  if (bar != controls_.状态条1 || part < 0 || part >= kParts) return {};
  return parts_[part];
}

void FakeWindow::SetControlDisabled(Control* control, bool disabled) {
  Called("SetControlDisabled");
  {
    std::lock_guard lock(mutex_);
    // Controls of any other window are ignored.
    if (Find(control) == nullptr) return;
    disabled_[control] = disabled;
    changed_.notify_all();
  }
}

bool FakeWindow::ControlDisabled(Control* control) {
  Called("ControlDisabled");
  return Disabled(control);
}

void FakeWindow::ListClear(Control* list) {
  Called("ListClear");
  {
    std::lock_guard lock(mutex_);
    if (list != controls_.超级列表框1) return;
    rows_.clear();
    // Clearing the rows also drops the selection, so no stale row index survives.
    selected_ = -1;
    changed_.notify_all();
  }
}

int FakeWindow::ListAppendRow(Control* list) {
  Called("ListAppendRow");
  std::lock_guard lock(mutex_);
  // -1 answers any list but this window's own.
  if (list != controls_.超级列表框1) return -1;
  rows_.emplace_back();
  return static_cast<int>(rows_.size()) - 1;
}

void FakeWindow::ListSetCell(Control* list, int row, int column, const Text& text) {
  Called("ListSetCell");
  {
    std::lock_guard lock(mutex_);
    if (list != controls_.超级列表框1 || row < 0 || row >= static_cast<int>(rows_.size()) ||
        column < 0 || column >= kColumns) {
      return;
    }
    rows_[row].cells[column] = text;
    changed_.notify_all();
  }
}

void FakeWindow::ListSetCellTip(Control* list, int row, int column, const Text& tip) {
  Called("ListSetCellTip");
  {
    std::lock_guard lock(mutex_);
    if (list != controls_.超级列表框1 || row < 0 || row >= static_cast<int>(rows_.size()) ||
        column < 0 || column >= kColumns) {
      return;
    }
    rows_[row].tips[column] = tip;
    changed_.notify_all();
  }
}

int FakeWindow::ListSelectedRow(Control* list) {
  Called("ListSelectedRow");
  std::lock_guard lock(mutex_);
  return list == controls_.超级列表框1 ? selected_ : -1;
}

Text FakeWindow::ListCellText(Control* list, int row, int column) {
  Called("ListCellText");
  // No lock here, because Cell takes it.
  return list == controls_.超级列表框1 ? Cell(row, column) : Text();
}

Text FakeWindow::EditGetText(Control* box) {
  Called("EditGetText");
  std::lock_guard lock(mutex_);
  if (box == controls_.编辑框1) return nameBox_;
  if (box == controls_.编辑框2) return buffer_.Whole();
  return {};
}

void FakeWindow::EditAppendText(Control* box, Text text) {
  Called("EditAppendText");
  {
    std::lock_guard lock(mutex_);
    if (box == controls_.编辑框1) nameBox_ += text;
    if (box == controls_.编辑框2) buffer_.Append(std::move(text));
    changed_.notify_all();
  }
}

void FakeWindow::EditClear(Control* box) {
  Called("EditClear");
  {
    std::lock_guard lock(mutex_);
    if (box == controls_.编辑框1) nameBox_.clear();
    if (box == controls_.编辑框2) buffer_.Clear();
    changed_.notify_all();
  }
}

std::vector<Text> FakeWindow::EditTakeText(Control* box) {
  Called("EditTakeText");
  std::vector<Text> taken;
  {
    std::lock_guard lock(mutex_);
    // An empty name box yields an empty vector rather than one empty piece.
    if (box == controls_.编辑框1 && !nameBox_.empty()) taken.push_back(std::exchange(nameBox_, {}));
    if (box == controls_.编辑框2) {
      taken = buffer_.Take();
      taken_.clear();
      // A joined copy is kept for Taken, since the pieces themselves go to the caller.
      for (const Text& piece : taken) taken_ += piece;
    }
    changed_.notify_all();
  }
  return taken;
}

void FakeWindow::ProgressShow(int done, int total) {
  Called("ProgressShow");
  {
    std::lock_guard lock(mutex_);
    // Every call is kept in order, not only the latest.
    progress_.push_back({done, total});
    changed_.notify_all();
  }
}

void FakeWindow::OnClicked(Control* button, std::function<void()> handler) {
  Called("OnClicked");
  std::lock_guard lock(mutex_);
  // Handlers are only taken for the two buttons; repeated registrations stack and Click runs all
  // of them in order.
  if (button != controls_.按钮1 && button != controls_.按钮2) return;
  handlers_[button].push_back(std::move(handler));
}

}  // namespace vellumara::test

// The window operations hand every call to the front end installed.
#include "window/window_ops.h"

#include <atomic>
#include <utility>

namespace vellumara {

namespace {

// The front end in use: null until InstallWindowOps runs, and null again after null is installed,
// which makes every wrapper below do nothing or return its empty value.
std::atomic<WindowOps*> installed{nullptr};

// Acquire pairs with the exchange's release, so a thread that sees the pointer also sees the
// object as the installer built it.
WindowOps* Ops() { return installed.load(std::memory_order_acquire); }

}  // namespace

// Swaps in ops and returns the previous pointer; nothing here deletes either one.
WindowOps* InstallWindowOps(WindowOps* ops) {
  return installed.exchange(ops, std::memory_order_acq_rel);
}

void SetStatus(const Text& text) {
  if (WindowOps* ops = Ops()) ops->SetStatus(text);
}

void SetStatusTip(const Text& tip) {
  if (WindowOps* ops = Ops()) ops->SetStatusTip(tip);
}

void StatusSetText(Control* bar, int part, const Text& text) {
  if (WindowOps* ops = Ops()) ops->StatusSetText(bar, part, text);
}

Text StatusPartText(Control* bar, int part) {
  WindowOps* ops = Ops();
  return ops != nullptr ? ops->StatusPartText(bar, part) : Text();
}

void SetControlDisabled(Control* control, bool disabled) {
  if (WindowOps* ops = Ops()) ops->SetControlDisabled(control, disabled);
}

bool ControlDisabled(Control* control) {
  WindowOps* ops = Ops();
  // With no front end a control reads as enabled.
  return ops != nullptr && ops->ControlDisabled(control);
}

void ListClear(Control* list) {
  if (WindowOps* ops = Ops()) ops->ListClear(list);
}

int ListAppendRow(Control* list) {
  WindowOps* ops = Ops();
  // -1 with no front end, the same value as for no row.
  return ops != nullptr ? ops->ListAppendRow(list) : -1;
}

void ListSetCell(Control* list, int row, int column, const Text& text) {
  if (WindowOps* ops = Ops()) ops->ListSetCell(list, row, column, text);
}

void ListSetCellTip(Control* list, int row, int column, const Text& tip) {
  if (WindowOps* ops = Ops()) ops->ListSetCellTip(list, row, column, tip);
}

int ListSelectedRow(Control* list) {
  WindowOps* ops = Ops();
  return ops != nullptr ? ops->ListSelectedRow(list) : -1;
}

Text ListCellText(Control* list, int row, int column) {
  WindowOps* ops = Ops();
  return ops != nullptr ? ops->ListCellText(list, row, column) : Text();
}

Text EditGetText(Control* box) {
  WindowOps* ops = Ops();
  return ops != nullptr ? ops->EditGetText(box) : Text();
}

void EditAppendText(Control* box, Text text) {
  // Empty text stops here, before any front end is reached.
  if (text.empty()) return;
  if (WindowOps* ops = Ops()) ops->EditAppendText(box, std::move(text));
}

std::vector<Text> EditTakeText(Control* box) {
  WindowOps* ops = Ops();
  return ops != nullptr ? ops->EditTakeText(box) : std::vector<Text>();
}

void EditClear(Control* box) {
  if (WindowOps* ops = Ops()) ops->EditClear(box);
}

void ProgressShow(int done, int total) {
  if (WindowOps* ops = Ops()) ops->ProgressShow(done, total);
}

void OnClicked(Control* button, std::function<void()> handler) {
  // An empty handler is dropped here, so a front end is never handed one.
  if (!handler) return;
  if (WindowOps* ops = Ops()) ops->OnClicked(button, std::move(handler));
}

}  // namespace vellumara

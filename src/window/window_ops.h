// The window operations: everything the commands may do with the main window.
//
//   SetControlDisabled(controls.按钮1, true);
//   int row = ListAppendRow(controls.超级列表框1);
//   ListSetCell(controls.超级列表框1, row, 1, name);
//   ListSetCellTip(controls.超级列表框1, row, 4, "第5章\n第9章");
//   SetStatus("搜索完成!");
//
// No window-system type appears here: a front end implements WindowOps and
// installs it at start-up. Every operation may be called from the window's
// thread or from any other thread; from another thread it is carried out on the
// window's thread while the caller waits (but for SetStatus, EditAppendText to
// the hidden book buffer and ProgressShow, which an export makes for every
// chapter: they are queued and the caller goes on), and one thread's calls
// take effect in the order made, so its reads after a queued call see it; the
// window's own thread sees it in its next read through these operations, and
// on screen within a few tens of milliseconds (a front end may gather queued
// calls rather than wake the window for each one). Rows, columns and status parts
// count from 0. Texts go in and come out as the very bytes of the program's text given (GB18030,
// see text/codepage.h); conversion to Unicode happens for display only. Once the window is gone (or
// before a front end is installed) every operation does nothing and reads give empty values.
#pragma once

#include <functional>
#include <vector>

#include "text/text.h"

namespace vellumara {

// A control of the main window. Each front end derives its own kind and owns
// the objects; the commands only pass the pointers on.
class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

 protected:
  Control() = default;
};

// The controls the commands work with.
struct MainControls {
  Control* 编辑框1 = nullptr;      // name box
  Control* 按钮1 = nullptr;        // "搜  索"
  Control* 按钮2 = nullptr;        // "生成TXT"
  Control* 超级列表框1 = nullptr;  // result list
  Control* 编辑框2 = nullptr;      // hidden book buffer
  Control* 状态条1 = nullptr;      // status bar
};

// SetStatus: shows text in part 1 of the status bar; empty clears the part.
// From another thread it does not wait.
void SetStatus(const Text& text);
// SetStatusTip: a line shown with part 1's text when the pointer rests on it
// (a written book's full path, say); the next SetStatus clears it.
void SetStatusTip(const Text& tip);
// StatusSetText: shows text in the given part; a part out of range does nothing.
void StatusSetText(Control* bar, int part, const Text& text);
// StatusPartText: the text of a part; empty out of range.
[[nodiscard]] Text StatusPartText(Control* bar, int part);
// SetControlDisabled: true greys the control and stops its input; false enables it.
void SetControlDisabled(Control* control, bool disabled);
// ControlDisabled: whether the control is disabled now.
[[nodiscard]] bool ControlDisabled(Control* control);
// ListClear: removes every row.
void ListClear(Control* list);
// ListAppendRow: adds a row of empty cells at the end; its index, or -1.
[[nodiscard]] int ListAppendRow(Control* list);
// ListSetCell: sets one cell; a row or column that does not exist is ignored.
// The cell's tip stays as it is.
void ListSetCell(Control* list, int row, int column, const Text& text);
// ListSetCellTip: lines (LF between them) the cell's tooltip shows under the
// cell's own text when the pointer rests on the cell; empty removes them. A
// row or column that does not exist is ignored; ListClear drops the tips with
// the rows.
void ListSetCellTip(Control* list, int row, int column, const Text& tip);
// ListSelectedRow: the selected row, -1 when none is selected.
[[nodiscard]] int ListSelectedRow(Control* list);
// ListCellText: the cell's text, of any length; empty for a missing row (-1).
[[nodiscard]] Text ListCellText(Control* list, int row, int column);
// EditGetText: the whole text of the box. The name box's typed text comes back
// as the program's text, every character kept.
[[nodiscard]] Text EditGetText(Control* box);
// EditAppendText: appends text after the box's last byte; time proportional to
// text, not to what the box holds. From another thread it does not wait for
// the hidden book buffer. Text handed over with std::move is not copied.
void EditAppendText(Control* box, Text text);
// EditTakeText: the whole text of the box, in the pieces the hidden book
// buffer was appended in (none empty; joined, they are EditGetText's text),
// and the box is left empty: a long book goes on to its file without being
// copied.
[[nodiscard]] std::vector<Text> EditTakeText(Control* box);
// EditClear: empties the box.
void EditClear(Control* box);
// ProgressShow: shows done out of total in the status bar's progress bar;
// total < 1 hides the bar. The one operation another thread does not wait for:
// it only posts the value, in order with that thread's other calls.
void ProgressShow(int done, int total);
// OnClicked: runs handler on the window's thread each time button is clicked.
void OnClicked(Control* button, std::function<void()> handler);

// What a front end provides: one member per operation above, with the same
// contract (including the carrying-out on the window's thread).
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual void SetStatus(const Text& text) = 0;
  virtual void SetStatusTip(const Text& tip) = 0;
  virtual void StatusSetText(Control* bar, int part, const Text& text) = 0;
  virtual Text StatusPartText(Control* bar, int part) = 0;
  virtual void SetControlDisabled(Control* control, bool disabled) = 0;
  virtual bool ControlDisabled(Control* control) = 0;
  virtual void ListClear(Control* list) = 0;
  virtual int ListAppendRow(Control* list) = 0;
  virtual void ListSetCell(Control* list, int row, int column, const Text& text) = 0;
  virtual void ListSetCellTip(Control* list, int row, int column, const Text& tip) = 0;
  virtual int ListSelectedRow(Control* list) = 0;
  virtual Text ListCellText(Control* list, int row, int column) = 0;
  virtual Text EditGetText(Control* box) = 0;
  virtual void EditAppendText(Control* box, Text text) = 0;
  virtual std::vector<Text> EditTakeText(Control* box) = 0;
  virtual void EditClear(Control* box) = 0;
  virtual void ProgressShow(int done, int total) = 0;
  virtual void OnClicked(Control* button, std::function<void()> handler) = 0;
};

// InstallWindowOps: routes every operation above to ops and returns the one
// installed before (null: none). The caller keeps ops alive for as long as any
// thread may call an operation; null makes every operation do nothing again.
WindowOps* InstallWindowOps(WindowOps* ops);

}  // namespace vellumara

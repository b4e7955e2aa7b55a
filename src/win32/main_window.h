// The main window of the Win32 program and its nine controls: places in
// pixels at 96 dots per inch (scaled for other settings), relative to the
// parent's client area; the group boxes are real parents.
//
//   MainWindow window;
//   if (!window.Create()) return 0;
//   window.Show();
//   AttachCommands(window.controls());
//
// The cells, the status parts and the book buffer keep the exact code page 936
// bytes given; only their display is converted. Window's thread only, except
// where a routine says otherwise.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "win32/win_handle.h"
#include "window/appended_text.h"
#include "window/main_form.h"
#include "window/window_ops.h"

namespace vellumara {

inline constexpr int kListColumns = 5;
inline constexpr int kStatusParts = 2;

class MainWindow {
 public:
  MainWindow() = default;
  // Destroys the window if it is still there, without running the closed hook.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Create: makes the window, hidden, centred on the screen, with every
  // control in place; the newest window is the one SetStatus and ProgressShow
  // write to. False (and no window) when any part cannot be made.
  [[nodiscard]] bool Create();
  // Show: shows the window and puts the focus into the name box.
  void Show();

  // hwnd: the top-level window; null before Create and once destroyed.
  [[nodiscard]] HWND hwnd() const { return window_.get(); }
  // controls: the handles the commands work with. They outlive the window and
  // do nothing once it is destroyed.
  [[nodiscard]] MainControls controls() const { return controls_; }
  // SetClosedHook: hook runs when the window is closed (close box, system
  // menu, Esc), after its controls have been cut off from the window
  // operations.
  void SetClosedHook(std::function<void()> hook) { closedHook_ = std::move(hook); }

  // What the window operations do, on the window's thread.
  // SetPartText: shows text in the status part and keeps its bytes; a part
  // out of range changes nothing.
  void SetPartText(int part, const Text& text);
  // SetPartTip: a line the part's tooltip shows under its text, until the
  // part's next text.
  void SetPartTip(int part, const Text& tip);
  // PartTipText: what the part's tooltip shows: its text and the tip.
  [[nodiscard]] std::wstring PartTipText(int part) const;
  // PartText: the bytes last given to the part; empty out of range.
  [[nodiscard]] Text PartText(int part) const;
  // AppendRow: a row of empty cells at the end; its index, -1 when refused.
  [[nodiscard]] int AppendRow();
  // SetCell: keeps the bytes and shows them; a missing row or column is ignored.
  void SetCell(int row, int column, const Text& text);
  // SetCellTip: keeps the tip's bytes (lines with LF between them) for the
  // cell's tooltip; empty removes it. A missing row or column is ignored.
  void SetCellTip(int row, int column, const Text& tip);
  // CellTipText: what the cell's own tooltip shows when the pointer rests on
  // it: the cell's text, then each line of its tip, CR LF between them; empty
  // for a cell without a tip, whose text the list unfolds itself when cut.
  [[nodiscard]] std::wstring CellTipText(int row, int column) const;
  // Cell: the bytes of a cell; empty for a missing row or column.
  [[nodiscard]] Text Cell(int row, int column) const;
  // SelectedRow: the selected row, -1 when none is.
  [[nodiscard]] int SelectedRow() const;
  // ClearRows: removes every row, its bytes and its tips.
  void ClearRows();
  // Book, AppendBook, ClearBook, TakeBook: the hidden book buffer's bytes.
  // They never reach the edit control, which could not hold a book cheaply.
  [[nodiscard]] Text Book() const { return book_.Whole(); }
  [[nodiscard]] bool BookEmpty() const { return book_.Empty(); }
  void AppendBook(Text text) { book_.Append(std::move(text)); }
  void ClearBook() { book_.Clear(); }
  [[nodiscard]] std::vector<Text> TakeBook() { return book_.Take(); }
  // ShowProgress: done out of total in the status bar's progress bar; total
  // < 1 hides it.
  void ShowProgress(int done, int total);
  // SetControlEnabled: greys control or enables it again. A greyed control
  // never keeps the focus: it moves on first to the next tab stop that stays
  // enabled, as in a dialog box, and comes back when the control is enabled
  // again, unless the reader has put it elsewhere meanwhile.
  void SetControlEnabled(HWND control, bool enabled);
  // Tooltips: the tooltip windows of the window's controls (the status bar's,
  // the list's and the cells'); each wraps its lines within the screen.
  [[nodiscard]] std::vector<HWND> Tooltips() const;
  // AddClickHandler: runs handler each time button is clicked while enabled.
  void AddClickHandler(HWND button, std::function<void()> handler);

  // The controls, named as in MainControls; null before Create and once the
  // window is destroyed. Owned by their parents.
  HWND 分组框1 = nullptr;
  HWND 标签1 = nullptr;
  HWND 编辑框1 = nullptr;
  HWND 按钮1 = nullptr;
  HWND 按钮2 = nullptr;
  HWND 分组框2 = nullptr;
  HWND 超级列表框1 = nullptr;
  HWND 编辑框2 = nullptr;
  HWND 状态条1 = nullptr;
  // progressBar: the progress bar inside the last status part, hidden while
  // no export counts its chapters; its text is the count, "done/total".
  HWND progressBar = nullptr;
  // cellTooltip: the tooltip that shows the cells' tips; its one tool is the
  // whole list, and it is told of every mouse message the list gets.
  HWND cellTooltip = nullptr;

  // Registered: the window SetStatus and ProgressShow write to; null when none
  // is open.
  [[nodiscard]] static MainWindow* Registered();
  // IsMainWindow: whether hwnd is the top-level window of a MainWindow.
  [[nodiscard]] static bool IsMainWindow(HWND hwnd);

 private:
  void ShowPartTip(int part);
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR window);
  static LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR unused);
  static LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR window);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool CreateControls();
  bool CreateList();
  bool CreateStatusBar();
  bool CreateCellTooltip();
  // HasCell: whether the list has the cell.
  [[nodiscard]] bool HasCell(int row, int column) const;
  // Where a cell of the list is; -1 for none.
  struct CellPlace {
    int row = -1;
    int column = -1;
    bool operator==(const CellPlace&) const = default;
  };
  // CellAt: the cell under point, in the list's client coordinates.
  [[nodiscard]] CellPlace CellAt(POINT point) const;
  // FollowPointer: the pointer moved to point in the list: a tip shown for
  // another cell goes, and the list's own tooltip keeps out of a cell that has
  // a tip of its own.
  void FollowPointer(POINT point);
  // GiveCellTip: the text for the cell tooltip, for the cell under the pointer.
  void GiveCellTip(NMTTDISPINFOW* info);
  HWND Child(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
             HWND parent, int id);
  // Scaled: a length at 96 dots per inch in the window's own.
  [[nodiscard]] int Scaled(int length) const;
  void ApplyFont();
  void PlaceControls();
  void PlaceProgressBar();
  // LimitTipWidths: the controls' tooltips wrap their lines, so a long text
  // never runs past the screen.
  void LimitTipWidths();
  void OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnNotify(const NMHDR* header);
  void OnDpiChanged(UINT dpi, const RECT* suggested);
  void OnActivate(WPARAM wParam);
  void OnDestroy();
  void DetachControls();
  // FocusedControl: the window or control that has the focus, or that gets it
  // back when the window is next activated; null when none of them.
  [[nodiscard]] HWND FocusedControl() const;
  // MoveFocus: gives the focus to control, at once while the window is
  // active, else when it is next activated.
  void MoveFocus(HWND control);
  // NextFocus: the next tab stop after control that is enabled and visible;
  // the window itself when there is none.
  [[nodiscard]] HWND NextFocus(HWND control) const;

  UniqueWindow window_;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  UniqueFont font_;  // the controls' font, made for dpi_
  bool active_ = false;
  HWND lastFocus_ = nullptr;  // where the focus goes when the window is activated
  // Where the focus went when a control that had it was greyed, by control.
  std::map<HWND, HWND> movedFocus_;
  MainControls controls_;
  std::function<void()> closedHook_;
  std::map<HWND, std::vector<std::function<void()>>> clickHandlers_;
  std::array<Text, kStatusParts> parts_;
  std::array<Text, kStatusParts> tips_;
  std::vector<std::array<Text, kListColumns>> rows_;
  std::vector<std::array<Text, kListColumns>> cellTips_;  // beside rows_
  CellPlace pointedCell_;      // under the pointer, as the list last saw it
  std::wstring cellTipShown_;  // the cell tooltip's text while it is shown
  AppendedText book_;
};

}  // namespace vellumara

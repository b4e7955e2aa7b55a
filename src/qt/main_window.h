// The program's one window: the name box, the two buttons, the result list,
// the hidden book buffer and the status bar, each at its fixed place and size.
//
//   auto* window = new MainWindow;
//   window->setAttribute(Qt::WA_DeleteOnClose);
//   window->SetClosedHook([] { ExitProcessNow(0); });
//   window->show();
//   AttachCommands(window->controls());
//
// Every member here belongs to the window's thread; other threads go through
// the window operations of window_ops.h.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"
#include "window/appended_text.h"
#include "window/main_form.h"
#include "window/window_ops.h"

namespace vellumara {

// The item data role under which every list cell keeps its own bytes.
inline constexpr int kCellBytesRole = Qt::UserRole + 1;
// The item data role under which a list cell keeps its tip's bytes.
inline constexpr int kCellTipRole = Qt::UserRole + 2;

// DisplayText: how a byte text is shown in a one-line control: Unicode, line
// breaks and tabs as spaces, cut after 4096 bytes (at a character start) with
// an ellipsis, since no line can show more and laying out megabytes would
// stall the window. The bytes themselves are kept elsewhere.
[[nodiscard]] QString DisplayText(std::string_view text);

// TipText: text as a tooltip near widget shows it: broken into lines no wider
// than kTipMaxWidth or half the screen, at a word where it can be and within
// a word where it must (a long path, a name without spaces), so it never runs
// past the screen. Shown as it is, never read as markup.
[[nodiscard]] QString TipText(const QString& text, const QWidget* widget);

// CellToolTip: what a list cell's tooltip shows, as plain text: the cell's
// text as the cell shows it (a cell cut at its column's edge can so be read
// whole), then each line of its tip on a line of its own.
[[nodiscard]] QString CellToolTip(std::string_view text, std::string_view tip);

// The hidden multi-line box that collects a whole book. The bytes stay here and
// never reach the widget's document: appends cost the size of what is
// appended, and the bytes come back exactly as given.
class BookBuffer : public QPlainTextEdit {
 public:
  explicit BookBuffer(QWidget* parent);

  // bytes: everything appended, in one piece.
  [[nodiscard]] Text bytes() const { return book_.Whole(); }
  // Append: text after the last byte.
  void Append(Text text) { book_.Append(std::move(text)); }
  // Clear: empties the buffer and gives its memory back.
  void Clear() { book_.Clear(); }
  // Take: the bytes in the pieces appended; the buffer is left empty.
  [[nodiscard]] std::vector<Text> Take() { return book_.Take(); }

 private:
  AppendedText book_;
};

// One status bar part's text. Taking a new text costs only keeping its bytes:
// the part repaints at most once per interval, always with the latest text,
// and never asks the bar for a new layout. A text too long for the part is
// cut with "…"; its tooltip then shows the whole of it.
class StatusText : public QWidget {
 public:
  explicit StatusText(QWidget* parent);

  // SetText: the text to show, as code page 936 bytes; clears the tip.
  void SetText(std::string_view bytes);
  // SetTip: a line the tooltip shows under the text.
  void SetTip(std::string_view bytes);
  // ToolTipText: what the tooltip shows: the whole text when the part cuts
  // it, and the tip; empty when there is nothing more to read.
  [[nodiscard]] QString ToolTipText() const;
  // text: what the part shows, or will show at its next repaint.
  [[nodiscard]] QString text() const;
  // Elided: whether the part is too narrow for the whole text.
  [[nodiscard]] bool Elided() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // How often the part may repaint with a new text.
  static constexpr int kRepaintInterval = 40;  // milliseconds
  [[nodiscard]] QRect TextRect() const;

  Text bytes_;
  Text tip_;
  mutable QString shown_;
  mutable bool shownStale_ = false;
  QTimer* repaintTimer_ = nullptr;
  bool repaintPending_ = false;
};

// A status bar of parts side by side, each with its own text, and a progress
// bar at the right end of the last part, hidden until it is needed.
class StatusBar : public QWidget {
 public:
  // widths: each part's width in pixels, -1 for a part that reaches the right
  // end of the bar.
  StatusBar(QWidget* parent, const std::vector<int>& widths);

  [[nodiscard]] int PartCount() const { return static_cast<int>(parts_.size()); }
  // SetPartText: shows text in the part and keeps its bytes; a part out of
  // range changes nothing.
  void SetPartText(int part, std::string_view text);
  // SetPartTip: a line the part's tooltip shows under its text, until the
  // part's next text.
  void SetPartTip(int part, std::string_view tip);
  // PartText: the bytes last given to the part; empty out of range.
  [[nodiscard]] Text PartText(int part) const;
  // ShowProgress: done out of total in the progress bar; total < 1 hides it.
  // A burst of values is shown at most one per 50 ms, ending on the latest.
  void ShowProgress(int done, int total);

  // PartLabel: what shows the part's text; null out of range.
  [[nodiscard]] StatusText* PartLabel(int part) const;
  // PartFrame: the sunken frame that is the part itself; null out of range.
  [[nodiscard]] QWidget* PartFrame(int part) const;
  [[nodiscard]] QProgressBar* progressBar() const { return progress_; }
  // SetTextObserver: observer sees every text given to a part, in order; it
  // lets a caller follow messages that are replaced faster than they are read.
  void SetTextObserver(std::function<void(int part, const Text& text)> observer) {
    textObserver_ = std::move(observer);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Part {
    int width = -1;
    QWidget* frame = nullptr;
    StatusText* label = nullptr;
    Text bytes;
  };
  void ApplyProgress();

  // How often the progress bar may take a new value.
  static constexpr int kProgressInterval = 50;  // milliseconds
  std::vector<Part> parts_;
  QProgressBar* progress_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  int pendingDone_ = 0;
  int pendingTotal_ = 0;
  std::function<void(int, const Text&)> textObserver_;
};

class MainWindow : public QWidget {
 public:
  // The newest window is the one SetStatus and ProgressShow write to. Closing
  // cuts the controls off from the window operations at once; whether the
  // closed window is also deleted is its owner's choice (WA_DeleteOnClose on a
  // window built with new), so a window on the stack may be closed safely.
  MainWindow();
  ~MainWindow() override;

  // controls: the handles the commands work with. They outlive the window and
  // do nothing once it is closed.
  [[nodiscard]] MainControls controls() const { return controls_; }
  // SetClosedHook: hook runs each time the window is closed (close box, system
  // menu, Esc), after its controls have been cut off from the window operations.
  void SetClosedHook(std::function<void()> hook) { closedHook_ = std::move(hook); }
  // SetControlEnabled: greys control or enables it again. A greyed control
  // hands the focus on to the next one in the tab order that stays enabled,
  // and gets it back when it is enabled again, unless the reader has put it
  // elsewhere meanwhile.
  void SetControlEnabled(QWidget* control, bool enabled);

  // The controls, named as the commands know them. Owned by their Qt parents.
  QGroupBox* 分组框1 = nullptr;
  QLabel* 标签1 = nullptr;
  QLineEdit* 编辑框1 = nullptr;
  QPushButton* 按钮1 = nullptr;
  QPushButton* 按钮2 = nullptr;
  QGroupBox* 分组框2 = nullptr;
  QTreeWidget* 超级列表框1 = nullptr;
  BookBuffer* 编辑框2 = nullptr;
  StatusBar* 状态条1 = nullptr;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void BuildOperationBox();  // 分组框1 with the name box and both buttons
  void BuildResultBox();     // 分组框2 with the list and the hidden book buffer
  void BuildResultList();
  // FitFrame: makes the outer size 491 x 340 and centres the window whenever
  // the window system reports a frame different from the one last fitted; the
  // frame is only known after the window is shown, and may arrive late.
  void FitFrame();
  void PlaceStatusBar();
  void DetachControls();

  MainControls controls_;
  std::function<void()> closedHook_;
  // Where the focus went when a control that had it was greyed, by control.
  std::map<QWidget*, QPointer<QWidget>> movedFocus_;
  bool fitted_ = false;
  QMargins fittedFrame_;
};

// RegisteredMainWindow: the window SetStatus and ProgressShow write to, null
// when it is closed. Window's thread only.
[[nodiscard]] MainWindow* RegisteredMainWindow();

}  // namespace vellumara

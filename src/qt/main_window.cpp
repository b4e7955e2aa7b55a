/*
 * Builds the program's one fixed-size window and the Qt widgets behind it. The constructor lays
 * out both group boxes, the result list, the hidden book buffer and the status bar, wraps each
 * widget the commands use in a QtControl handle kept in controls_, and registers itself for
 * RegisteredMainWindow. Closing or destroying the window empties every handle and drops the
 * registration. StatusText and StatusBar throttle repaints and progress values with single-shot
 * timers: the first change shows at once, the latest when the interval ends.
 */
#include "qt/main_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <limits>
#include <memory>

#include "qt/control.h"
#include "text/codepage.h"
#include "window/main_form.h"

namespace vellumara {

namespace {

// Every control uses the small dialog font; 12 pixels keeps the
// label's text inside its 40 pixels.
constexpr int kFontPixels = 12;

QRect Rect(const ControlPlace& place) {
  return QRect(place.left, place.top, place.width, place.height);
}

// The one registration slot; as a QPointer it also turns null by itself when the registered window
// is destroyed.
QPointer<MainWindow>& Registered() {
  static QPointer<MainWindow> window;
  return window;
}

QFrame* SunkenFrame(QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(1);
  return frame;
}

}  // namespace

// Each handle is owned by a function-local deque that only grows, so every pointer handed out
// stays valid until the program exits. The deque has no lock, hence window's thread only.
QtControl* QtControl::New(Kind kind, QWidget* widget) {
  static std::deque<std::unique_ptr<QtControl>> handles;
  handles.push_back(std::unique_ptr<QtControl>(new QtControl(kind, widget)));
  return handles.back().get();
}

// Cuts before converting, so a huge text is decoded only up to the cut. Each CR, LF and tab then
// becomes one space: "ab\r\ncd" shows as "ab  cd" with two spaces.
QString DisplayText(std::string_view text) {
  const ShownLine line = ShownLineOf(text);
  QString shown = QString::fromUtf8(TextToUtf8(line.text));
  for (QChar& c : shown) {
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  }
  if (line.cut) shown += QChar(0x2026);
  return shown;
}

QString TipText(const QString& text, const QWidget* widget) {
  // A tooltip wraps rich text only, and only between words: the lines are
  // broken here, and kept as they are.
  const QFont font = QToolTip::font();
  // The wrap width is kTipMaxWidth, capped at half the available width of the widget's screen, or
  // of the primary screen without a widget: 800 available pixels give at most 400.
  qreal width = kTipMaxWidth;
  const QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) width = std::min(width, screen->availableGeometry().width() / 2.0);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QStringList lines;
  // Each existing line is laid out alone, so its breaks stay; QTextLayout breaks it at words where
  // it can and anywhere otherwise, and each laid-out line is copied out as a substring.
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    int lineCount = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      lines << paragraph.mid(line.textStart(), line.textLength());
      ++lineCount;
    }
    layout.endLayout();
    if (lineCount == 0) lines << QString();
  }
  // Escapes markup and keeps whitespace as given, so the tooltip shows exactly the breaks made
  // above.
  return Qt::convertFromPlainText(lines.join(QLatin1Char('\n')), Qt::WhiteSpacePre);
}

// Each tip line goes through DisplayText too, so each stays on one line: a text plus two tip lines
// gives three lines.
QString CellToolTip(std::string_view text, std::string_view tip) {
  QString shown = DisplayText(text);
  for (std::string_view line : TipLines(tip)) shown += QLatin1Char('\n') + DisplayText(line);
  return shown;
}

// The result list's cells show their tooltips wrapped.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Takes tooltip events only. It always reports them handled, so the base delegate never shows an
  // unwrapped tooltip; an empty tip hides any tooltip still up.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(event->globalPos(), TipText(tip, view), view);
    }
    return true;
  }
};

BookBuffer::BookBuffer(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUndoRedoEnabled(false);
}

StatusText::StatusText(QWidget* parent) : QWidget(parent) {
  // A long text is cut at the part's edge instead of widening the part.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // On timeout the part repaints only if a text came during the interval, then restarts the timer;
  // with none pending the timer stops, and the next SetText paints at once.
  repaintTimer_ = new QTimer(this);
  repaintTimer_->setSingleShot(true);
  repaintTimer_->setInterval(kRepaintInterval);
  connect(repaintTimer_, &QTimer::timeout, this, [this] {
    if (!repaintPending_) return;
    repaintPending_ = false;
    update();
    repaintTimer_->start();
  });
}

void StatusText::SetTip(std::string_view bytes) { tip_.assign(bytes); }

// Text that fits and no tip gives an empty string, so no tooltip; cut text and no tip gives the
// whole text; with a tip, the whole text, even one that fits, then the tip.
QString StatusText::ToolTipText() const {
  QString shown = Elided() ? text() : QString();
  if (!tip_.empty()) {
    if (shown.isEmpty()) shown = text();
    shown += QLatin1Char('\n') + DisplayText(tip_);
  }
  return shown;
}

// Copies the bytes and marks the shown text stale; conversion waits for text().
void StatusText::SetText(std::string_view bytes) {
  bytes_.assign(bytes);
  tip_.clear();
  shownStale_ = true;
  // During an export a new text comes for every chapter: show the first at
  // once, then at most one per interval, ending on the latest.
  if (repaintTimer_->isActive()) {
    repaintPending_ = true;
    return;
  }
  update();
  repaintTimer_->start();
}

// Converts lazily into the mutable cache, so a burst of texts costs one conversion per repaint,
// not one per text.
QString StatusText::text() const {
  if (shownStale_) {
    shown_ = DisplayText(bytes_);
    shownStale_ = false;
  }
  return shown_;
}

QRect StatusText::TextRect() const { return rect().adjusted(1, 0, -1, 0); }

// Measures against the same rectangle paintEvent elides to, so the tooltip offers the whole text
// exactly when the paint cuts it.
bool StatusText::Elided() const {
  return fontMetrics().horizontalAdvance(text()) > TextRect().width();
}

void StatusText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRect area = TextRect();
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

bool StatusText::event(QEvent* event) {
  // The whole text, for a part that shows only its beginning.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipText();
    if (!tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), TipText(tip, this), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

// The progress bar goes into the last frame's layout after its label, so when shown it holds the
// frame's right end and the label shrinks; with no parts there is no bar and ShowProgress does
// nothing.
StatusBar::StatusBar(QWidget* parent, const std::vector<int>& widths) : QWidget(parent) {
  for (int width : widths) {
    Part part;
    part.width = width;
    part.frame = SunkenFrame(this);
    auto* layout = new QHBoxLayout(part.frame);
    layout->setContentsMargins(3, 1, 1, 1);
    layout->setSpacing(2);
    part.label = new StatusText(part.frame);
    layout->addWidget(part.label, 1);
    parts_.push_back(part);
  }
  if (!parts_.empty()) {
    QWidget* last = parts_.back().frame;
    progress_ = new QProgressBar(last);
    progress_->setFixedWidth(kProgressWidth);
    progress_->setFormat(QStringLiteral("%v/%m"));
    progress_->setTextVisible(true);
    progress_->hide();
    last->layout()->addWidget(progress_);
    progressTimer_ = new QTimer(this);
    progressTimer_->setSingleShot(true);
    progressTimer_->setInterval(kProgressInterval);
    connect(progressTimer_, &QTimer::timeout, this, [this] { ApplyProgress(); });
  }
}

// The bytes are kept beside the label so PartText returns them exactly; the observer sees every
// text, even while the label's repaint is held back.
void StatusBar::SetPartText(int part, std::string_view text) {
  if (part < 0 || part >= PartCount()) return;
  parts_[part].bytes.assign(text);
  parts_[part].label->SetText(text);
  if (textObserver_) textObserver_(part, parts_[part].bytes);
}

void StatusBar::SetPartTip(int part, std::string_view tip) {
  if (part < 0 || part >= PartCount()) return;
  parts_[part].label->SetTip(tip);
}

Text StatusBar::PartText(int part) const {
  if (part < 0 || part >= PartCount()) return {};
  return parts_[part].bytes;
}

// The latest pair is always stored; a total below 1 hides the bar and stops the timer. Otherwise
// only a burst's first value is applied directly: done 1 to 5 of 5 within 50 ms shows 1/5 at once,
// then 5/5 when the timer fires.
void StatusBar::ShowProgress(int done, int total) {
  if (progress_ == nullptr) return;
  pendingDone_ = done;
  pendingTotal_ = total;
  if (total < 1) {
    progressTimer_->stop();
    progress_->hide();
    return;
  }
  // The bar repaints on every new value: during a fast export show the first
  // value at once and then at most one value per interval, always the latest.
  if (!progressTimer_->isActive()) {
    ApplyProgress();
    progressTimer_->start();
  }
}

// Does nothing without a total of at least 1. Clamps done into range: 7 of 5 shows 5/5, -1 shows
// 0/5.
void StatusBar::ApplyProgress() {
  if (pendingTotal_ < 1) return;
  progress_->setRange(0, pendingTotal_);
  progress_->setValue(std::clamp(pendingDone_, 0, pendingTotal_));
  progress_->show();
}

StatusText* StatusBar::PartLabel(int part) const {
  if (part < 0 || part >= PartCount()) return nullptr;
  return parts_[part].label;
}

QWidget* StatusBar::PartFrame(int part) const {
  if (part < 0 || part >= PartCount()) return nullptr;
  return parts_[part].frame;
}

// Widths {100, -1} on a 491-pixel bar give parts 0–100 and 100–491. A width running past the right
// edge is clamped to it, and any part after a -1 part gets zero width.
void StatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each part ends where the running sum of the widths says.
  int left = 0;
  for (Part& part : parts_) {
    int right = part.width < 0 ? width() : std::min(width(), left + part.width);
    right = std::max(right, left);
    part.frame->setGeometry(left, 0, right - left, height());
    left = right;
  }
}

// No maximize button; every child inherits the 12-pixel font and a window background in the button
// colour.
MainWindow::MainWindow() {
  setWindowTitle(QString::fromLatin1(kCaption.data(), static_cast<qsizetype>(kCaption.size())));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  QFont font = this->font();
  font.setPixelSize(kFontPixels);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  BuildControls();

  // Until the window system tells the frame, assume there is none.
  FitFrame();

  // Esc goes through close(), so closeEvent and the closed hook run just as for the close box.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { close(); });

  Registered() = this;
}

MainWindow::~MainWindow() { DetachControls(); }

void MainWindow::BuildControls() {
  BuildOperationBox();
  BuildResultBox();
  状态条1 = new StatusBar(this, {kStatusPartWidths.begin(), kStatusPartWidths.end()});
  状态条1->setObjectName(QStringLiteral("状态条1"));
  状态条1->SetPartText(0, kHintText);

  controls_.编辑框1 = QtControl::New(QtControl::Kind::kNameBox, 编辑框1);
  controls_.按钮1 = QtControl::New(QtControl::Kind::kButton, 按钮1);
  controls_.按钮2 = QtControl::New(QtControl::Kind::kButton, 按钮2);
  controls_.超级列表框1 = QtControl::New(QtControl::Kind::kList, 超级列表框1);
  controls_.编辑框2 = QtControl::New(QtControl::Kind::kBookBuffer, 编辑框2);
  controls_.状态条1 = QtControl::New(QtControl::Kind::kStatusBar, 状态条1);
}

void MainWindow::BuildOperationBox() {
  分组框1 = new QGroupBox(DisplayText(kOperationBoxText), this);
  分组框1->setObjectName(QStringLiteral("分组框1"));
  分组框1->setGeometry(Rect(kFormPlaces.分组框1));
  分组框1->setAlignment(Qt::AlignLeft);

  标签1 = new QLabel(DisplayText(kNameLabelText), 分组框1);
  标签1->setObjectName(QStringLiteral("标签1"));
  标签1->setTextFormat(Qt::PlainText);
  标签1->setGeometry(Rect(kFormPlaces.标签1));

  编辑框1 = new QLineEdit(分组框1);
  编辑框1->setObjectName(QStringLiteral("编辑框1"));
  编辑框1->setGeometry(Rect(kFormPlaces.编辑框1));
  编辑框1->setMaxLength(std::numeric_limits<int>::max());

  按钮1 = new QPushButton(DisplayText(kSearchButtonText), 分组框1);
  按钮1->setObjectName(QStringLiteral("按钮1"));
  按钮1->setGeometry(Rect(kFormPlaces.按钮1));

  按钮2 = new QPushButton(DisplayText(kExportButtonText), 分组框1);
  按钮2->setObjectName(QStringLiteral("按钮2"));
  按钮2->setGeometry(Rect(kFormPlaces.按钮2));

  // Enter must never press a button.
  for (QPushButton* button : {按钮1, 按钮2}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
  }
}

void MainWindow::BuildResultBox() {
  分组框2 = new QGroupBox(DisplayText(kResultBoxText), this);
  分组框2->setObjectName(QStringLiteral("分组框2"));
  分组框2->setGeometry(Rect(kFormPlaces.分组框2));
  分组框2->setAlignment(Qt::AlignLeft);

  BuildResultList();

  编辑框2 = new BookBuffer(分组框2);
  编辑框2->setObjectName(QStringLiteral("编辑框2"));
  编辑框2->setGeometry(Rect(kFormPlaces.编辑框2));
  编辑框2->setFocusPolicy(Qt::StrongFocus);
  编辑框2->lower();
  编辑框2->hide();
}

// A flat, single-selection list of whole rows with no editing, dragging or sorting. A column
// listed with width 0 or less keeps the header's default width.
void MainWindow::BuildResultList() {
  超级列表框1 = new QTreeWidget(分组框2);
  超级列表框1->setObjectName(QStringLiteral("超级列表框1"));
  超级列表框1->setGeometry(Rect(kFormPlaces.超级列表框1));
  超级列表框1->setRootIsDecorated(false);
  超级列表框1->setItemsExpandable(false);
  超级列表框1->setUniformRowHeights(true);
  超级列表框1->setSelectionMode(QAbstractItemView::SingleSelection);
  超级列表框1->setSelectionBehavior(QAbstractItemView::SelectRows);
  超级列表框1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  超级列表框1->setDragEnabled(false);
  超级列表框1->setSortingEnabled(false);
  超级列表框1->setAllColumnsShowFocus(true);
  超级列表框1->setTabKeyNavigation(false);
  超级列表框1->setFocusPolicy(Qt::StrongFocus);
  超级列表框1->setItemDelegate(new CellDelegate(超级列表框1));
  超级列表框1->setColumnCount(static_cast<int>(kListColumnsShown.size()));
  QStringList titles;
  for (const ListColumn& column : kListColumnsShown) titles << DisplayText(column.title);
  超级列表框1->setHeaderLabels(titles);
  QHeaderView* header = 超级列表框1->header();
  header->setSectionsMovable(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  for (int i = 0; i < static_cast<int>(kListColumnsShown.size()); ++i) {
    if (kListColumnsShown[i].width > 0) header->resizeSection(i, kListColumnsShown[i].width);
  }
  // Hidden rather than merely narrow, so no drag can open it.
  header->hideSection(0);
  // The selected row stays marked while the list has no focus.
  QPalette listPalette = 超级列表框1->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    listPalette.setColor(QPalette::Inactive, role, listPalette.color(QPalette::Active, role));
  }
  超级列表框1->setPalette(listPalette);
}

// The base handles the event first; Show, Move and Resize then refit, since the frame is known
// only once the window is shown. FitFrame returns at once while the frame is unchanged.
bool MainWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      FitFrame();
      break;
    default:
      break;
  }
  return handled;
}

// The client size is the outer size minus the frame: margins 8, 31, 8, 8 (left, top, right,
// bottom) give kWindowOuterWidth − 16 by kWindowOuterHeight − 39, and the frame is then centred on
// the primary screen.
void MainWindow::FitFrame() {
  const QWindow* handle = windowHandle();
  const QMargins frame = handle != nullptr ? handle->frameMargins() : QMargins();
  // Once fitted, only a new frame moves the window: never undo the user's move.
  if (fitted_ && frame == fittedFrame_) return;
  // Set before resizing and moving, whose Resize and Move events re-enter here and must find
  // nothing to do.
  fitted_ = true;
  fittedFrame_ = frame;
  setFixedSize(kWindowOuterWidth - frame.left() - frame.right(),
               kWindowOuterHeight - frame.top() - frame.bottom());
  PlaceStatusBar();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->geometry() : QRect();
  // move() places the frame's top-left corner.
  move(area.x() + (area.width() - kWindowOuterWidth) / 2,
       area.y() + (area.height() - kWindowOuterHeight) / 2);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceStatusBar();
}

void MainWindow::PlaceStatusBar() {
  // Docked at the bottom edge, whatever the client size came to.
  if (状态条1 == nullptr) return;
  状态条1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

// Disabling records where Qt moved the focus; a control without the focus records nothing.
// Enabling returns the focus only if it still sits there: name box greyed, focus to 按钮1, name box
// enabled while 按钮1 still has it, and the focus returns; had the user clicked the list, it stays.
// The record is dropped either way.
void MainWindow::SetControlEnabled(QWidget* control, bool enabled) {
  if (control == nullptr) return;
  // focusWidget: the control that has the focus, or gets it back when the
  // window is next activated.
  if (!enabled) {
    QWidget* focus = focusWidget();
    const bool hadFocus = focus != nullptr && (focus == control || control->isAncestorOf(focus));
    // Qt moves the focus on to the next control in the tab order itself.
    control->setEnabled(false);
    if (hadFocus) movedFocus_[control] = focusWidget();
    return;
  }
  control->setEnabled(true);
  const auto moved = movedFocus_.find(control);
  if (moved == movedFocus_.end()) return;
  const QPointer<QWidget> movedTo = moved->second;
  movedFocus_.erase(moved);
  if (focusWidget() == movedTo.data()) control->setFocus(Qt::OtherFocusReason);
}

// The handles are cut off and the book buffer emptied before the hook, which runs on every close.
void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  DetachControls();
  // A closed window never shows the book again.
  编辑框2->Clear();
  if (closedHook_) closedHook_();
}

// Clears only this window's registration, so closing an older window leaves a newer one
// registered; handles not yet made are skipped.
void MainWindow::DetachControls() {
  for (Control* control : {controls_.编辑框1, controls_.按钮1, controls_.按钮2,
                           controls_.超级列表框1, controls_.编辑框2, controls_.状态条1}) {
    if (control != nullptr) QtControl::Of(control)->Detach();
  }
  if (Registered() == this) Registered().clear();
}

MainWindow* RegisteredMainWindow() { return Registered().data(); }

}  // namespace vellumara

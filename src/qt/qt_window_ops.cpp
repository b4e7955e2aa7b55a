#include "qt/qt_window_ops.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "qt/control.h"
#include "qt/event_pump.h"
#include "qt/main_window.h"
#include "text/codepage.h"

namespace vellumara {

namespace {

// The calls another thread makes without waiting (the status, the hidden
// book buffer, the progress bar), in the order made. An export makes them for
// every chapter: were each one an event of its own, the window's thread would
// wake for every chapter. Instead the window takes what is queued at once,
// then comes back every kComeBackMs for as long as more keeps coming, and
// every waiting call from another thread takes what is queued before it runs,
// so one thread's calls still take effect in the order made. The status part
// repaints at most once per such interval anyway.
class PostedCalls {
 public:
  static PostedCalls& Instance() {
    // Never destroyed: a worker may still be posting while the process ends.
    static PostedCalls* const calls = new PostedCalls;
    return *calls;
  }

  // Post: queues call; wakes the window's thread when it is not coming
  // anyway.
  void Post(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(call));
      // a window that went away with its application comes no more
      if (comingFor_ == app) return;
      comingFor_ = app;
    }
    QMetaObject::invokeMethod(
        app, [this] { Come(); }, Qt::QueuedConnection);
  }

  // RunQueued: runs what is queued, in order. Window's thread; nothing while
  // it is already running queued calls (one of them may read the window, and
  // the calls after it must not overtake it).
  void RunQueued() {
    if (running_) return;
    running_ = true;
    std::vector<std::function<void()>> calls;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) break;
        calls.swap(queue_);
      }
      for (std::function<void()>& call : calls) call();
      calls.clear();
    }
    running_ = false;
  }

 private:
  static constexpr int kComeBackMs = 40;

  // Come: the window's visit: runs what is queued and comes back later, or,
  // with nothing queued, stops coming. Window's thread.
  void Come() {
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        comingFor_ = nullptr;
        return;
      }
    }
    // Inside a queued call that runs an event loop of its own, the queue is
    // left for the next visit.
    RunQueued();
    if (timer_ == nullptr) {
      timer_ = new QTimer(QCoreApplication::instance());
      timer_->setSingleShot(true);
      QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Come(); });
    }
    timer_->start(kComeBackMs);
  }

  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  QCoreApplication* comingFor_ = nullptr;  // the window's thread will come: a visit or the timer
  bool running_ = false;                   // window's thread
  QPointer<QTimer> timer_;                 // window's thread; owned by the application
};

// OnWindowThread: runs f on the window's thread and hands back its result. From
// any other thread the caller waits until the window's thread has run it, so
// one thread's calls take effect in the order made. Without an application
// nothing runs and the result is empty. What other threads queued without
// waiting runs first.
//
// The call is posted to the application object, which lives as long as the
// event loop; if the application goes away first, the pending call is dropped
// and the caller is released with an empty result.
template <typename F>
std::invoke_result_t<F&> OnWindowThread(F f) {
  using Result = std::invoke_result_t<F&>;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return Result();
  const auto run = [&f]() -> Result {
    PostedCalls::Instance().RunQueued();
    return f();
  };
  if (QThread::currentThread() == app->thread()) return run();
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(app, run, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        app, [&result, &run] { result = run(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

// PostToWindowThread: runs f on the window's thread: at once on that thread
// (after what other threads queued); from another one it is queued behind
// that thread's earlier calls, and the caller goes on without waiting.
template <typename F>
void PostToWindowThread(F f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread()) {
    PostedCalls::Instance().RunQueued();
    f();
    return;
  }
  PostedCalls::Instance().Post(std::move(f));
}

// WidgetOf: the control's widget when the control is of the given kind and its
// window is still there; null otherwise. Window's thread only.
template <typename W>
W* WidgetOf(Control* control, QtControl::Kind kind) {
  QtControl* qt = QtControl::Of(control);
  if (qt == nullptr || qt->kind() != kind) return nullptr;
  return static_cast<W*>(qt->widget());
}

QTreeWidgetItem* ListRow(QTreeWidget* list, int row) {
  if (list == nullptr || row < 0 || row >= list->topLevelItemCount()) return nullptr;
  return list->topLevelItem(row);
}

// BytesOf: the bytes an item keeps under a role; empty when it keeps none.
Text BytesOf(const QVariant& data) {
  const QByteArray bytes = data.toByteArray();
  return Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray BytesArray(const Text& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void SetPart(StatusBar* bar, int part, const Text& text) {
  if (bar != nullptr) bar->SetPartText(part, text);
}

// The window operations of the Qt window.
class QtWindowOps final : public WindowOps {
 public:
  // The status and the hidden book buffer are written for every chapter of
  // an export: those calls do not wait for the window.
  void SetStatus(const Text& text) override {
    PostToWindowThread([text] {
      if (MainWindow* window = RegisteredMainWindow()) SetPart(window->状态条1, 1, text);
    });
  }

  void SetStatusTip(const Text& tip) override {
    OnWindowThread([&] {
      if (MainWindow* window = RegisteredMainWindow()) window->状态条1->SetPartTip(1, tip);
    });
  }

  void StatusSetText(Control* bar, int part, const Text& text) override {
    OnWindowThread(
        [&] { SetPart(WidgetOf<StatusBar>(bar, QtControl::Kind::kStatusBar), part, text); });
  }

  Text StatusPartText(Control* bar, int part) override {
    return OnWindowThread([&]() -> Text {
      auto* widget = WidgetOf<StatusBar>(bar, QtControl::Kind::kStatusBar);
      return widget != nullptr ? widget->PartText(part) : Text();
    });
  }

  void SetControlDisabled(Control* control, bool disabled) override {
    OnWindowThread([&] {
      if (control == nullptr) return;
      QWidget* widget = QtControl::Of(control)->widget();
      if (widget == nullptr) return;
      if (auto* window = dynamic_cast<MainWindow*>(widget->window())) {
        window->SetControlEnabled(widget, !disabled);
      } else {
        widget->setEnabled(!disabled);
      }
    });
  }

  bool ControlDisabled(Control* control) override {
    return OnWindowThread([&] {
      if (control == nullptr) return false;
      const QWidget* widget = QtControl::Of(control)->widget();
      return widget != nullptr && !widget->isEnabled();
    });
  }

  void ListClear(Control* list) override {
    OnWindowThread([&] {
      if (auto* widget = WidgetOf<QTreeWidget>(list, QtControl::Kind::kList)) widget->clear();
    });
  }

  int ListAppendRow(Control* list) override {
    return OnWindowThread([&] {
      auto* widget = WidgetOf<QTreeWidget>(list, QtControl::Kind::kList);
      if (widget == nullptr) return -1;
      auto* item = new QTreeWidgetItem();
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
      widget->addTopLevelItem(item);
      return widget->indexOfTopLevelItem(item);
    });
  }

  void ListSetCell(Control* list, int row, int column, const Text& text) override {
    OnWindowThread([&] {
      auto* widget = WidgetOf<QTreeWidget>(list, QtControl::Kind::kList);
      QTreeWidgetItem* item = ListRow(widget, row);
      if (item == nullptr || column < 0 || column >= widget->columnCount()) return;
      item->setData(column, kCellBytesRole, BytesArray(text));
      item->setText(column, DisplayText(text));
      item->setToolTip(column, CellToolTip(text, BytesOf(item->data(column, kCellTipRole))));
    });
  }

  void ListSetCellTip(Control* list, int row, int column, const Text& tip) override {
    OnWindowThread([&] {
      auto* widget = WidgetOf<QTreeWidget>(list, QtControl::Kind::kList);
      QTreeWidgetItem* item = ListRow(widget, row);
      if (item == nullptr || column < 0 || column >= widget->columnCount()) return;
      item->setData(column, kCellTipRole, BytesArray(tip));
      item->setToolTip(column, CellToolTip(BytesOf(item->data(column, kCellBytesRole)), tip));
    });
  }

  int ListSelectedRow(Control* list) override {
    return OnWindowThread([&] {
      auto* widget = WidgetOf<QTreeWidget>(list, QtControl::Kind::kList);
      if (widget == nullptr) return -1;
      const QList<QTreeWidgetItem*> selected = widget->selectedItems();
      return selected.isEmpty() ? -1 : widget->indexOfTopLevelItem(selected.first());
    });
  }

  Text ListCellText(Control* list, int row, int column) override {
    return OnWindowThread([&]() -> Text {
      auto* widget = WidgetOf<QTreeWidget>(list, QtControl::Kind::kList);
      QTreeWidgetItem* item = ListRow(widget, row);
      if (item == nullptr || column < 0 || column >= widget->columnCount()) return Text();
      return BytesOf(item->data(column, kCellBytesRole));
    });
  }

  Text EditGetText(Control* box) override {
    return OnWindowThread([&]() -> Text {
      if (auto* buffer = WidgetOf<BookBuffer>(box, QtControl::Kind::kBookBuffer)) {
        return buffer->bytes();
      }
      if (auto* edit = WidgetOf<QLineEdit>(box, QtControl::Kind::kNameBox)) {
        return Utf8ToText(edit->text().toStdString());
      }
      return Text();
    });
  }

  void EditAppendText(Control* box, Text text) override {
    if (text.empty() || box == nullptr) return;
    if (QtControl::Of(box)->kind() == QtControl::Kind::kBookBuffer) {
      PostToWindowThread([box, text = std::move(text)]() mutable {
        if (auto* buffer = WidgetOf<BookBuffer>(box, QtControl::Kind::kBookBuffer)) {
          buffer->Append(std::move(text));
        }
      });
      return;
    }
    OnWindowThread([&] {
      if (auto* edit = WidgetOf<QLineEdit>(box, QtControl::Kind::kNameBox)) {
        // setText keeps no undo step; the caret ends up after the new text.
        edit->setText(edit->text() + QString::fromUtf8(TextToUtf8(text)));
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
      }
    });
  }

  std::vector<Text> EditTakeText(Control* box) override {
    return OnWindowThread([&]() -> std::vector<Text> {
      if (auto* buffer = WidgetOf<BookBuffer>(box, QtControl::Kind::kBookBuffer)) {
        return buffer->Take();
      }
      std::vector<Text> taken;
      if (auto* edit = WidgetOf<QLineEdit>(box, QtControl::Kind::kNameBox)) {
        if (!edit->text().isEmpty()) taken.push_back(Utf8ToText(edit->text().toStdString()));
        edit->clear();
      }
      return taken;
    });
  }

  void EditClear(Control* box) override {
    OnWindowThread([&] {
      if (auto* buffer = WidgetOf<BookBuffer>(box, QtControl::Kind::kBookBuffer)) buffer->Clear();
      if (auto* edit = WidgetOf<QLineEdit>(box, QtControl::Kind::kNameBox)) edit->clear();
    });
  }

  void ProgressShow(int done, int total) override {
    // Queued like the status: the window takes the values in order, and the
    // bar shows at most one per interval, always the latest.
    PostToWindowThread([done, total] {
      if (MainWindow* window = RegisteredMainWindow()) {
        window->状态条1->ShowProgress(done, total);
      }
    });
  }

  void OnClicked(Control* button, std::function<void()> handler) override {
    if (!handler) return;
    OnWindowThread([&] {
      auto* widget = WidgetOf<QPushButton>(button, QtControl::Kind::kButton);
      if (widget == nullptr) return;
      QObject::connect(widget, &QPushButton::clicked, widget,
                       [run = std::move(handler)] { run(); });
    });
  }
};

}  // namespace

void InstallQtWindowOps() {
  // Never destroyed: a worker may still be calling in while the process ends.
  static QtWindowOps* const ops = new QtWindowOps;
  InstallWindowOps(ops);
  InstallWindowEventPump();
}

}  // namespace vellumara

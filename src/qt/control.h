// The Qt side of a Control: which widget a control is and what kind of
// control it is. Private to the Qt front end.
//
//   Control* box = QtControl::New(QtControl::Kind::kNameBox, lineEdit);
//   if (auto* edit = static_cast<QLineEdit*>(QtControl::Of(box)->widget())) ...
#pragma once

#include <QPointer>
#include <QWidget>

#include "window/window_ops.h"

namespace vellumara {

class QtControl final : public Control {
 public:
  enum class Kind { kNameBox, kBookBuffer, kButton, kList, kStatusBar };

  // New: a handle for widget. Handles are never freed: a worker may still hold
  // one after the window is gone, and its calls must then find an empty handle
  // rather than freed memory. Window's thread only.
  static QtControl* New(Kind kind, QWidget* widget);
  // Of: the Qt handle behind control; every Control this front end hands out
  // is one.
  static QtControl* Of(Control* control) { return static_cast<QtControl*>(control); }

  [[nodiscard]] Kind kind() const { return kind_; }
  // widget: the control's widget; null once the window is closed or destroyed.
  // Window's thread only.
  [[nodiscard]] QWidget* widget() const { return widget_.data(); }
  // Detach: cuts the handle off its widget; every later call on it does nothing.
  void Detach() { widget_.clear(); }

 private:
  QtControl(Kind kind, QWidget* widget) : kind_(kind), widget_(widget) {}

  const Kind kind_;
  QPointer<QWidget> widget_;
};

}  // namespace vellumara

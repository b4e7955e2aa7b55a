// The Win32 side of a Control: which child window a control is, of which kind,
// and the main window that keeps its bytes. Private to the Win32 front end.
//
//   Control* box = Win32Control::New(Win32Control::Kind::kNameBox, edit, window);
//   if (MainWindow* owner = Win32Control::Of(box)->window()) ...
#pragma once

#include <windows.h>

#include "window/window_ops.h"

namespace vellumara {

class MainWindow;

class Win32Control final : public Control {
 public:
  enum class Kind { kNameBox, kBookBuffer, kButton, kList, kStatusBar };

  // New: a handle for the child window hwnd of window. Handles are never
  // freed: a worker may still hold one after the window is gone, and its
  // calls must then find an empty handle rather than freed memory. Window's
  // thread only.
  static Win32Control* New(Kind kind, HWND hwnd, MainWindow* window);
  // Of: the Win32 handle behind control (null stays null); every Control this
  // front end hands out is one.
  static Win32Control* Of(Control* control) { return static_cast<Win32Control*>(control); }

  [[nodiscard]] Kind kind() const { return kind_; }
  // hwnd, window: the child window and its main window; null once the window
  // is destroyed. Window's thread only.
  [[nodiscard]] HWND hwnd() const { return hwnd_; }
  [[nodiscard]] MainWindow* window() const { return window_; }
  // Detach: cuts the handle off its window; every later call on it does nothing.
  void Detach() {
    hwnd_ = nullptr;
    window_ = nullptr;
  }

 private:
  Win32Control(Kind kind, HWND hwnd, MainWindow* window)
      : kind_(kind), hwnd_(hwnd), window_(window) {}

  const Kind kind_;
  HWND hwnd_;
  MainWindow* window_;
};

}  // namespace vellumara

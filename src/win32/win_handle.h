// Owners of the window system's handles, so every handle this front
// end creates is given back on every path.
//
//   UniqueWindow window(CreateWindowExW(...));
//   if (!window) return false;
//   UniqueFont font(CreateFontIndirectW(&logFont));
//   WindowDc dc(hwnd);
//   if (dc) DrawTextW(dc.get(), ...);
//
// Copying is deleted. The Unique* holders move, leaving the source empty;
// reset() gives back the old handle first, and release() hands the handle over
// without giving it back, for a window the system has already destroyed.
// WindowDc lives in one scope and does not move.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace vellumara {

namespace internal {

struct DestroyWindowDeleter {
  void operator()(HWND window) const noexcept { ::DestroyWindow(window); }
};
struct DeleteObjectDeleter {
  void operator()(HGDIOBJ object) const noexcept { ::DeleteObject(object); }
};
struct CloseHandleDeleter {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};

}  // namespace internal

// UniqueWindow: a window destroyed when its owner goes. Window's thread only:
// DestroyWindow fails on a window of another thread.
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, internal::DestroyWindowDeleter>;
// UniqueFont: a font made by this program (never a stock font).
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, internal::DeleteObjectDeleter>;
// UniqueHandle: a kernel handle such as an event or a process. Not for
// INVALID_HANDLE_VALUE results: check those before taking ownership.
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, internal::CloseHandleDeleter>;

// WindowDc: the device context of a window's client area, given back to the
// window when the holder goes.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  [[nodiscard]] HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace vellumara

// Move-only owners of the window system's handles, so every handle this front
// end creates is given back on every path.
//
//   UniqueWindow window(CreateWindowExW(...));
//   if (!window) return false;
//   UniqueFont font(CreateFontIndirectW(&logFont));
//
// Copying is deleted; a move leaves the source empty; reset() gives back the
// old handle first. release() hands the handle over without giving it back,
// for a window the system has already destroyed.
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

}  // namespace vellumara

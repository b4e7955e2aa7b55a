// One WinInet handle (a session, a connection or a request), closed when its
// holder goes.
//
//   InternetHandle session(InternetOpenA(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
//   if (!session) return Failure(GetLastError());
//
// Move-only, as a std::unique_ptr: a move leaves the source empty, a
// move-assignment or reset() closes the handle held before. Private to the
// WinInet transport.
#pragma once

#include <windows.h>

#include <wininet.h>

#include <memory>

namespace vellumara::internal {

struct InternetCloser {
  void operator()(HINTERNET handle) const noexcept { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

}  // namespace vellumara::internal

#include <windows.h>

#include <memory>
#include <utility>

#include "text/threads.h"

namespace vellumara {

namespace {

DWORD WINAPI RunWork(void* parameter) {
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(parameter));
  (*work)();
  return 0;
}

}  // namespace

// The thread's handle is closed at once: the thread runs on, and the system
// frees it when the work returns.
bool StartDetachedThread(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  HANDLE thread = CreateThread(nullptr, 0, RunWork, owned.get(), 0, nullptr);
  if (thread == nullptr) return false;
  owned.release();  // the thread's now
  CloseHandle(thread);
  return true;
}

}  // namespace vellumara

// Work that runs on a thread of its own, which nobody waits for. Each platform
// has its own file behind this header: on Windows the thread comes straight
// from the system, since a thread of the C++ library there that is let go at
// once now and then never runs at all.
//
//   if (!StartDetachedThread([state] { RunExport(state); })) GiveUp(state);
#pragma once

#include <functional>

namespace vellumara {

// StartDetachedThread: runs work on a new thread that ends by itself when the
// work returns; false, with work not run, when no thread can be had.
[[nodiscard]] bool StartDetachedThread(std::function<void()> work);

}  // namespace vellumara

#include "text/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vellumara {
namespace {

// Every thread started runs its work, however many come one after another
// (with the C++ library's threads on Windows, now and then one never ran and
// whoever waited for it waited for good).
TEST(StartDetachedThreadTest, EveryStartedThreadRunsItsWork) {
  constexpr int kThreads = 2000;
  struct Tally {
    std::mutex mutex;
    std::condition_variable ran;
    int count = 0;
  };
  auto tally = std::make_shared<Tally>();  // outlives the test for a thread that comes late
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(StartDetachedThread([tally] {
      std::lock_guard lock(tally->mutex);
      ++tally->count;
      tally->ran.notify_one();
    }));
  }
  std::unique_lock lock(tally->mutex);
  EXPECT_TRUE(
      tally->ran.wait_for(lock, std::chrono::seconds(60), [&] { return tally->count == kThreads; }))
      << tally->count << " of " << kThreads << " ran";
}

TEST(StartDetachedThreadTest, TheWorkRunsOnAnotherThreadWithWhatItOwns) {
  auto owned = std::make_shared<int>(7);
  std::atomic<bool> done{false};
  std::thread::id where;
  int seen = 0;
  ASSERT_TRUE(StartDetachedThread([owned, &where, &seen, &done] {
    where = std::this_thread::get_id();
    seen = *owned;
    done = true;
  }));
  owned.reset();  // the thread keeps its own copy alive
  for (int i = 0; i < 6000 && !done; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(done);
  EXPECT_NE(where, std::this_thread::get_id());
  EXPECT_EQ(seen, 7);
}

}  // namespace
}  // namespace vellumara

// A lease of a curl easy handle: a move leaves the source empty, and a
// move-assignment gives back the handle held before, to the pool of plain
// handles or, for the cookie-store handle, to the next thread that waits for it.
#include "platform/posix/curl_handle.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "http/request.h"

namespace vellumara::internal {
namespace {

class CurlLeaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }
};

TEST_F(CurlLeaseTest, MoveLeavesTheSourceEmpty) {
  CurlLease first = CurlLease::Borrow(false);
  ASSERT_TRUE(first);
  CURL* const lent = first.get();
  CurlLease second;
  {
    CurlLease moving = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(first.get(), nullptr);
    second = std::move(moving);
    EXPECT_FALSE(moving);
  }  // the empty one goes, and gives nothing back
  EXPECT_EQ(second.get(), lent);
  CurlLease other = CurlLease::Borrow(false);
  ASSERT_TRUE(other);
  EXPECT_NE(other.get(), lent) << "a handle still lent was lent again";
}

TEST_F(CurlLeaseTest, MoveAssignmentGivesBackThePlainHandleHeldBefore) {
  CurlLease held = CurlLease::Borrow(false);
  CurlLease other = CurlLease::Borrow(false);
  ASSERT_TRUE(held);
  ASSERT_TRUE(other);
  CURL* const old = held.get();
  CURL* const kept = other.get();
  ASSERT_NE(old, kept);
  held = std::move(other);
  EXPECT_FALSE(other);
  EXPECT_EQ(held.get(), kept);
  // the old handle is back among the idle ones, the first to be lent again
  CurlLease next = CurlLease::Borrow(false);
  EXPECT_EQ(next.get(), old);
}

TEST_F(CurlLeaseTest, MoveAssignmentGivesBackTheCookieStoreHandle) {
  CurlLease store = CurlLease::Borrow(true);
  ASSERT_TRUE(store);
  CurlLease moved = std::move(store);
  EXPECT_FALSE(store);
  moved = CurlLease();
  EXPECT_FALSE(moved);
  // Another thread can borrow it now. A thread of its own that is left
  // behind when it waits for ever, so a handle never given back fails the
  // test instead of hanging it.
  auto borrowed = std::make_shared<std::promise<bool>>();
  std::future<bool> result = borrowed->get_future();
  std::thread([borrowed] {
    const CurlLease lease = CurlLease::Borrow(true);
    borrowed->set_value(static_cast<bool>(lease));
  }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the cookie-store handle was never given back";
  EXPECT_TRUE(result.get());
}

}  // namespace
}  // namespace vellumara::internal

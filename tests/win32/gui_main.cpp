// gtest main for the tests of the Win32 window: this thread becomes the
// window's thread, with the window operations and the event pump installed
// as the program has them.
#include <cstdio>

#include <gtest/gtest.h>

#include "http/request.h"
#include "win32/startup.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no window.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  vellumara::HttpGlobalInit();
  if (!vellumara::PrepareWindowThread()) {
    std::fprintf(stderr, "the window system could not be set up\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}

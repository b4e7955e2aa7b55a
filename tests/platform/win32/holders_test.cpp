// The holders of the Windows platform files: a move leaves the source empty, a
// move-assignment closes the handle held before, and a holder closes its
// handle when it goes.
#include <windows.h>

#include <wininet.h>

#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "platform/win32/file_handle.h"
#include "platform/win32/internet_handle.h"
#include "support/scratch_dir.h"

namespace vellumara::internal {
namespace {

namespace fs = std::filesystem;

// --- the file handle ------------------------------------------------------------

// OpenAlone: path opened for writing and shared with no one, so that nothing
// else can open it while the handle is open.
FileHandle OpenAlone(const fs::path& path) {
  return FileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

// HeldOpen: whether a handle still holds path open.
bool HeldOpen(const fs::path& path) {
  const FileHandle probe(CreateFileW(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

TEST(FileHandle, MoveLeavesTheSourceEmpty) {
  test::ScratchDir dir;
  const fs::path path = dir.Root() / "a";
  FileHandle first = OpenAlone(path);
  ASSERT_TRUE(first);
  const HANDLE raw = first.get();
  FileHandle second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(first.get(), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(first.Close());  // nothing to close
  EXPECT_EQ(second.get(), raw);
  EXPECT_TRUE(HeldOpen(path));
}

TEST(FileHandle, MoveAssignmentClosesTheFileHeldBefore) {
  test::ScratchDir dir;
  const fs::path old = dir.Root() / "old";
  const fs::path kept = dir.Root() / "kept";
  FileHandle held = OpenAlone(old);
  FileHandle other = OpenAlone(kept);
  ASSERT_TRUE(held);
  ASSERT_TRUE(other);
  held = std::move(other);
  EXPECT_FALSE(other);
  EXPECT_FALSE(HeldOpen(old));
  EXPECT_TRUE(HeldOpen(kept));
  { const FileHandle last = std::move(held); }
  EXPECT_FALSE(HeldOpen(kept));
}

// --- the WinInet handle ---------------------------------------------------------

InternetHandle OpenSession() {
  return InternetHandle(
      InternetOpenW(L"holders test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
}

// Closed: whether handle no longer names an open WinInet handle. Only asked
// before any other handle is opened, so its value cannot have been reused.
bool Closed(HINTERNET handle) {
  DWORD type = 0;
  DWORD size = sizeof type;
  return !InternetQueryOptionW(handle, INTERNET_OPTION_HANDLE_TYPE, &type, &size) &&
         GetLastError() == ERROR_INVALID_HANDLE;
}

TEST(InternetHandle, MoveLeavesTheSourceEmpty) {
  InternetHandle first = OpenSession();
  ASSERT_TRUE(first);
  const HINTERNET raw = first.get();
  InternetHandle second(std::move(first));
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(second.get(), raw);
  EXPECT_FALSE(Closed(raw));
}

TEST(InternetHandle, MoveAssignmentClosesTheHandleHeldBefore) {
  InternetHandle held = OpenSession();
  InternetHandle other = OpenSession();
  ASSERT_TRUE(held);
  ASSERT_TRUE(other);
  const HINTERNET old = held.get();
  const HINTERNET kept = other.get();
  held = std::move(other);
  EXPECT_EQ(other.get(), nullptr);
  EXPECT_TRUE(Closed(old));
  EXPECT_FALSE(Closed(kept));
  held.reset();
  EXPECT_TRUE(Closed(kept));
}

}  // namespace
}  // namespace vellumara::internal

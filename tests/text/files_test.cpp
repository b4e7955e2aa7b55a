// Whole-file writes and the run directory, as every platform promises them.
// Tests of what only one platform has are in files_posix_test.cpp and
// files_win32_test.cpp.
#include "text/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "files_fixture.h"
#include "support/write_protect.h"

namespace vellumara {
namespace {

namespace fs = std::filesystem;
using test::PutFile;
using test::ReadFile;
using test::WriteWholeFileTest;

// An empty name is refused, and the directory stays empty, so no temporary file was made either.
TEST_F(WriteWholeFileTest, EmptyPathFailsAndTouchesNothing) {
  EXPECT_FALSE(WriteFromInside("", TextToBytes("data")));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(WriteWholeFileTest, WritesTheBuffersInOrderSkippingEmptyOnes) {
  const Bytes first = TextToBytes("\xb5\xda\xd2\xbb\xd5\xc2\r\n");
  const Bytes none;
  const Bytes second = {'a', 0, 'b'};
  ASSERT_TRUE(WriteWholeFile(Path("book.txt"), {&first, &none, &second}));
  // The length 11 is spelled out because the expected text holds a NUL: six bytes, CR LF, then a,
  // NUL, b. The empty middle buffer adds nothing.
  EXPECT_EQ(ReadFile(dir / "book.txt"), std::string("\xb5\xda\xd2\xbb\xd5\xc2\r\na\0b", 11));
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
}

TEST_F(WriteWholeFileTest, ReplacesTheWholeOldContent) {
  const fs::path target = dir / "book.txt";
  PutFile(target, "a much longer old content than the new one");
  ASSERT_TRUE(WriteWholeFile(Path("book.txt"), TextToBytes("new")));
  EXPECT_EQ(ReadFile(target), "new");
  // An empty buffer still succeeds and truncates the file to zero bytes.
  ASSERT_TRUE(WriteWholeFile(Path("book.txt"), Bytes()));
  EXPECT_EQ(ReadFile(target), "");
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
}

TEST_F(WriteWholeFileTest, MissingDirectoryFails) {
  EXPECT_FALSE(WriteWholeFile(Path("no-such-dir/book.txt"), TextToBytes("x")));
  EXPECT_TRUE(Entries().empty());
}

TEST_F(WriteWholeFileTest, PathNamingADirectoryFailsAndLeavesNoTemporary) {
  fs::create_directory(dir / "book.txt");
  PutFile(dir / "book.txt" / "inside", "kept");
  EXPECT_FALSE(WriteWholeFile(Path("book.txt"), TextToBytes("x")));
  // Path of an empty name ends in a slash and names the test directory itself, which must fail
  // too.
  EXPECT_FALSE(WriteWholeFile(Path(""), TextToBytes("x")));
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
  EXPECT_EQ(ReadFile(dir / "book.txt" / "inside"), "kept");
}

TEST_F(WriteWholeFileTest, LongNameStillGetsATemporaryFile) {
  // A 244-byte name leaves little room under the common 255-byte name limit for anything a
  // temporary name adds. Afterwards the target must be the only entry.
  const std::string name = std::string(240, 'n') + ".txt";
  ASSERT_TRUE(WriteWholeFile(Path(name), TextToBytes("x")));
  EXPECT_EQ(Entries(), std::set<std::string>{name});
}

// Root passes every permission check, so as root the directory is made
// immutable instead.
TEST_F(WriteWholeFileTest, UnwritableDirectoryFailsAndKeepsTheOldFile) {
  const fs::path target = dir / "book.txt";
  PutFile(target, "old book");
  {
    const test::WriteProtect guard(dir);
    // When the guard could not protect the directory, the test is skipped with its reason instead
    // of failing.
    if (!guard.ok()) GTEST_SKIP() << guard.why();
    EXPECT_FALSE(WriteWholeFile(Path("book.txt"), TextToBytes("x")));
  }
  EXPECT_EQ(ReadFile(target), "old book");
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
}

// --- RunDirectory ------------------------------------------------------------------

TEST(RunDirectory, IsTheTestBinarysDirectoryWithoutTrailingSeparator) {
  const Text& run = RunDirectory();
  ASSERT_FALSE(run.empty());
  EXPECT_NE(run.back(), '/');
  EXPECT_NE(run.back(), '\\');
  EXPECT_EQ(fs::canonical(test::PathFromUtf8(run)), fs::canonical(VELLUMARA_TEST_BINARY_DIR));
  EXPECT_EQ(&RunDirectory(), &run);  // taken once
}

TEST(EnterRunDirectory, MakesItTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  ASSERT_TRUE(EnterRunDirectory());
  const fs::path now = fs::current_path();
  // The old directory comes back before the comparison, so a failed expectation does not leave
  // later tests running in the run directory.
  fs::current_path(before);
  EXPECT_EQ(fs::canonical(now), fs::canonical(test::PathFromUtf8(RunDirectory())));
}

// --- ExitProcessNow ----------------------------------------------------------------

TEST(ExitProcessNowDeathTest, ExitsWithTheStatusAfterFlushingOutput) {
  // Windows runs a death test again from its start in a new process; the
  // variable hands that process the parent's file.
  constexpr char kVariable[] = "VELLUMARA_EXIT_TEST_OUTPUT";
  std::optional<test::ScratchDir> scratch;
  std::string output;
  // In the rerun child the variable is already set, so the child reuses the parent's path and
  // makes no scratch directory of its own.
  if (const char* inherited = std::getenv(kVariable)) {
    output = inherited;
  } else {
    scratch.emplace();
    output = (scratch->Out() / "stdout.txt").string();
    test::SetEnvironment(kVariable, output.c_str());
  }
  // The child sends stdout to the file and writes text with no newline, so the text sits in the
  // stdio buffer. Exit code 99 marks a failed redirect, apart from the expected 3.
  EXPECT_EXIT(
      {
        if (!std::freopen(output.c_str(), "w", stdout)) std::_Exit(99);
        std::fputs("buffered, no newline", stdout);
        ExitProcessNow(3);
      },
      ::testing::ExitedWithCode(3), "");
  // Removed so later tests do not find the path and take the inherited branch.
  test::UnsetEnvironment(kVariable);
  // The file holds the text only if ExitProcessNow flushed stdout before the process ended.
  // scratch is still alive here, so the file still exists.
  EXPECT_EQ(ReadFile(output), "buffered, no newline");
}

}  // namespace
}  // namespace vellumara

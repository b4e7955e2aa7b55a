// Whole-file writes on Linux: names as the file system's own bytes, file
// modes, and a write that fails half-way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "files_fixture.h"
#include "support/process_state.h"
#include "text/files.h"

namespace vellumara {
namespace {

namespace fs = std::filesystem;
using test::PutFile;
using test::ReadFile;
using test::WriteWholeFileTest;

// Any bytes but "/" and NUL make a name, code page 936 ones too.
TEST_F(WriteWholeFileTest, RelativePathAndGbkName) {
  const std::string name = "\xb6\xb7\xc6\xc6\xb2\xd4\xf1\xb7.txt";
  ASSERT_TRUE(WriteFromInside(name, TextToBytes("x")));
  EXPECT_EQ(ReadFile(dir / name), "x");
  EXPECT_EQ(Entries(), std::set<std::string>{name});
}

TEST_F(WriteWholeFileTest, NewFileModeFollowsTheUmaskAndAnOldFileKeepsItsMode) {
  std::optional<test::ScopedUmask> mask(std::in_place, 022);
  const fs::path fresh = dir / "fresh.txt";
  ASSERT_TRUE(WriteWholeFile(fresh.string(), TextToBytes("x")));
  struct stat st {};
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  mask.reset();
  mask.emplace(027);
  ASSERT_TRUE(WriteWholeFile((dir / "private.txt").string(), TextToBytes("x")));
  ASSERT_EQ(stat((dir / "private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  const fs::path kept = dir / "kept.txt";
  PutFile(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
  ASSERT_TRUE(WriteWholeFile(kept.string(), TextToBytes("new")));
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A write that fails half-way (here: the file size limit is hit) keeps the old
// book and removes the temporary file. Runs in a child process so the limit
// does not stay behind.
TEST_F(WriteWholeFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path target = dir / "book.txt";
  PutFile(target, "old book");
  const std::string path = target.string();
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = WriteWholeFile(path, Bytes(100000, 'x'));
        std::_Exit(ok ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(target), "old book");
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
}

TEST(FileNameLength, CountsBytes) {
  EXPECT_EQ(FileNameLength("book.txt"), 8u);
  EXPECT_EQ(FileNameLength("书.txt"), 7u);
}

}  // namespace
}  // namespace vellumara

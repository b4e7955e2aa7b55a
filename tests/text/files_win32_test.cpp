// Whole-file writes on Windows: UTF-8 paths become UTF-16 names, and a
// replace the system refuses keeps the old file.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "files_fixture.h"
#include "support/file_hold.h"
#include "text/files.h"

namespace vellumara {
namespace {

namespace fs = std::filesystem;
using test::PutFile;
using test::ReadFile;
using test::WriteWholeFileTest;

TEST_F(WriteWholeFileTest, RelativeUtf8PathNamesTheFileInUnicode) {
  ASSERT_TRUE(WriteFromInside("斗破苍穹.txt", TextToBytes("x")));
  EXPECT_EQ(ReadFile(dir / u8"斗破苍穹.txt"), "x");
  EXPECT_EQ(Entries(), std::set<std::string>{"斗破苍穹.txt"});
}

// Paths past MAX_PATH, and a path that just fits whose temporary file would
// not if its name grew with the book's.
TEST_F(WriteWholeFileTest, LongPathsAreWritten) {
  struct Case {
    const char* name;
    std::size_t folderOver;  // the folder's path is longer than this
    std::size_t fileName;    // characters, ".txt" included
    std::size_t wholePath;   // the book's path, exactly; 0: whatever it comes to
  };
  const Case cases[] = {
      {"a 251-character name in a folder of over 200", 200, 251, 0},
      {"a path of 259 characters, the most that fits", 40, 0, MAX_PATH - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = dir / c.name;
    while (folder.native().size() <= c.folderOver) folder /= std::wstring(30, L'f');
    ASSERT_TRUE(fs::create_directories(folder));
    const std::size_t length =
        c.wholePath != 0 ? c.wholePath - folder.native().size() - 1 : c.fileName;
    ASSERT_GT(length, 100u);
    const std::string name = std::string(length - 4, 'b') + ".txt";
    const std::string path = test::Utf8Of(folder) + "\\" + name;

    ASSERT_TRUE(WriteWholeFile(path, TextToBytes("old book")));
    ASSERT_TRUE(WriteWholeFile(path, TextToBytes("new book")));
    const std::optional<Bytes> back = ReadWholeFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, TextToBytes("new book"));
    // no temporary file is left beside it
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(test::Utf8Of(entry.path().filename()));
    }
    EXPECT_EQ(names, std::set<std::string>{name});
    // what the folder's removal cannot reach by the plain path
    DeleteFileW(
        (LR"(\\?\)" + folder.wstring() + L"\\" + std::wstring(name.begin(), name.end())).c_str());
  }
}

// The file calls get a path past MAX_PATH in the form that lifts the limit:
// a system without the limit (wine) writes such a path either way, and only
// the form tells.
TEST(SystemPathForm, PathsPastMaxPathTakeTheExtendedForm) {
  const std::string folder(300, 'f');
  const struct Case {
    const char* name;
    std::string path;
    std::string form;
  } cases[] = {
      {"a short path as given", "C:/books/a.txt", "C:/books/a.txt"},
      {"absolute, with \\ throughout", "C:/" + folder + "/b.txt",
       R"(\\?\C:\)" + folder + R"(\b.txt)"},
      {"no . or .. left", R"(C:\x\..\.\)" + folder + R"(\b.txt)",
       R"(\\?\C:\)" + folder + R"(\b.txt)"},
      {"a network share", R"(\\server\share\)" + folder + R"(\b.txt)",
       R"(\\?\UNC\server\share\)" + folder + R"(\b.txt)"},
      {"already in that form", R"(\\?\C:\)" + folder, R"(\\?\C:\)" + folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internal::SystemPathForm(c.path), c.form);
  }
}

TEST_F(WriteWholeFileTest, BackslashesSeparateToo) {
  ASSERT_TRUE(WriteWholeFile(test::Utf8Of(dir) + "\\book.txt", TextToBytes("x")));
  EXPECT_EQ(ReadFile(dir / "book.txt"), "x");
  EXPECT_FALSE(WriteWholeFile(test::Utf8Of(dir) + "\\", TextToBytes("x")));
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
}

// Code page 936 bytes are no UTF-8: such a path names no file here.
TEST_F(WriteWholeFileTest, PathThatIsNotUtf8Fails) {
  EXPECT_FALSE(WriteWholeFile(Path("\xb6\xb7\xc6\xc6.txt"), TextToBytes("x")));
  EXPECT_TRUE(Entries().empty());
}

// Another program holds the book open and lets nobody delete it, with or
// without sharing it otherwise: the replace fails as "in use", the old book
// stays whole and the temporary file goes.
TEST_F(WriteWholeFileTest, TargetHeldOpenKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path target = dir / "book.txt";
  for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(sharing);
    PutFile(target, "old book");
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const WriteFailure failure = TryWriteWholeFile(Path("book.txt"), "new book");
    CloseHandle(held);
    EXPECT_EQ(failure, WriteFailure::kInUse);
    EXPECT_EQ(ReadFile(target), "old book");
    EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
  }
}

// A hold let go within the second of tries: the book is written after all.
TEST_F(WriteWholeFileTest, TargetLetGoSoonIsReplaced) {
  const fs::path target = dir / "book.txt";
  PutFile(target, "old book");
  static test::FileHold* hold = nullptr;
  static std::thread letGo;
  test::FileHold held(target);
  ASSERT_TRUE(held.ok()) << held.why();
  hold = &held;
  // lets go a moment after the data is in the temporary file, while the
  // replace is being tried
  internal::SetWriteHookForTests([] {
    letGo = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      hold->LetGo();
    });
  });
  const WriteFailure failure = TryWriteWholeFile(Path("book.txt"), "new book");
  internal::SetWriteHookForTests(nullptr);
  if (letGo.joinable()) letGo.join();
  EXPECT_EQ(failure, WriteFailure::kNone);
  EXPECT_EQ(ReadFile(target), "new book");
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
}

TEST_F(WriteWholeFileTest, ReadOnlyTargetKeepsTheOldFileAndLeavesNoTemporary) {
  if (test::UnderWine()) GTEST_SKIP() << "wine replaces a read-only file; Windows refuses";
  const fs::path target = dir / "book.txt";
  PutFile(target, "old book");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  const bool ok = WriteWholeFile(Path("book.txt"), TextToBytes("new book"));
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ReadFile(target), "old book");
  EXPECT_EQ(Entries(), std::set<std::string>{"book.txt"});
}

TEST(FileNameLength, CountsUtf16Units) {
  EXPECT_EQ(FileNameLength("book.txt"), 8u);
  EXPECT_EQ(FileNameLength("书.txt"), 5u);
  EXPECT_EQ(FileNameLength("\xf0\x9f\x98\x80"), 2u);  // outside the BMP: a surrogate pair
}

}  // namespace
}  // namespace vellumara

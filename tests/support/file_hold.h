// A file held open by another program the way a word processor or an
// e-reader holds it: read and written by others, but deleted or replaced by
// nobody, for as long as the holder lives or until it lets go. Only Windows
// has such a hold; on Linux a rename replaces an open file all the same. One
// file per platform (host_posix.cpp, host_win32.cpp).
//
//   test::FileHold hold(dir / "book.txt");
//   if (!hold.ok()) GTEST_SKIP() << hold.why();
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

namespace vellumara::test {

class FileHold {
 public:
  explicit FileHold(const std::filesystem::path& path);
  ~FileHold() { LetGo(); }
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

  [[nodiscard]] bool ok() const { return held_.load() != nullptr; }
  [[nodiscard]] const std::string& why() const { return why_; }
  // LetGo: closes the file; nothing once it is closed. Any thread may call it.
  void LetGo();

 private:
  std::atomic<void*> held_{nullptr};  // the open file's handle
  std::string why_;
};

}  // namespace vellumara::test

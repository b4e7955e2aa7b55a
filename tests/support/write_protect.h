// A directory nobody may create files in, root included, for as long as the
// holder lives: on Linux the immutable attribute when running as root (root
// passes any permission check), else a mode without write permission. One
// file per platform (host_posix.cpp, host_win32.cpp).
//
//   test::WriteProtect guard(dir.Out());
//   if (!guard.ok()) GTEST_SKIP() << guard.why();
#pragma once

#include <filesystem>
#include <string>

namespace vellumara::test {

class WriteProtect {
 public:
  explicit WriteProtect(const std::filesystem::path& dir);
  ~WriteProtect();
  WriteProtect(const WriteProtect&) = delete;
  WriteProtect& operator=(const WriteProtect&) = delete;

  [[nodiscard]] bool ok() const { return how_ != How::kNone; }
  [[nodiscard]] const std::string& why() const { return why_; }

 private:
  enum class How { kNone, kMode, kImmutable };
  std::filesystem::path dir_;
  How how_ = How::kNone;
  unsigned oldMode_ = 0;
  std::string why_;
};

}  // namespace vellumara::test

// What tests need to know of, or do to, the system they run on, one file per
// platform (host_posix.cpp, host_win32.cpp), and paths written in UTF-8.
//
//   test::ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");  // put back after
//   test::ScopedEnv noProxy("no_proxy", std::nullopt);          // unset for a while
//   if (test::UnderWine()) GTEST_SKIP() << "...";
//   ReadWholeFile(dir / test::PathFromUtf8(fileName));
//   int status = test::RunBesideThis("vellumara_cookie_probe", {server.Url("/set")});
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumara::test {

// SetEnvironment / UnsetEnvironment: change one variable of this process.
void SetEnvironment(const char* name, const char* value);
void UnsetEnvironment(const char* name);

// ScopedEnv: the variable set to value, or unset for none, until the holder
// goes; then it is put back as it was, also when a test fails half way.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) const {
    if (value) {
      SetEnvironment(name_.c_str(), value->c_str());
    } else {
      UnsetEnvironment(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

// RunBesideThis: runs the program called name (".exe" added on Windows) from
// the folder this test program is in, with arguments (no quotes in them), and
// waits up to timeoutMs; one still running then is killed, so a hang fails the
// test instead of stalling it. Its exit status; -1 when it did not start, was
// killed or ended by a signal.
[[nodiscard]] int RunBesideThis(std::string_view name, const std::vector<std::string>& arguments,
                                int timeoutMs = 60000);

// UnderWine: true when the Windows build runs under wine, whose files live on
// the Linux file system beneath it (names of at most 255 bytes, not units).
[[nodiscard]] bool UnderWine();

// ProcessThreadCount: the threads this process has now.
[[nodiscard]] int ProcessThreadCount();
// ProcessHandleCount: what this process has open now: its handles on
// Windows, its file descriptors on Linux.
[[nodiscard]] int ProcessHandleCount();

// PathFromUtf8: the path named by UTF-8 text, on every platform (a plain
// std::string would be read in the Windows ANSI code page).
[[nodiscard]] inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Utf8Of: the path as UTF-8 text, the form the program's paths take.
[[nodiscard]] inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace vellumara::test

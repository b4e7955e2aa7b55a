// The window at the common scaling settings (100 %, 125 %, 150 %, 200 %):
// each setting is the system's own, read by a program when it starts, so a
// probe program opens the window once per setting and measures every fixed
// text in its control's font. It also leaves a picture of the window beside
// this test program, window-<dpi>dpi.bmp, to look at.
//
// The setting is the user's, for every program that starts meanwhile: this
// test runs alone, and puts the old setting back afterwards.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "win32/win_handle.h"

namespace vellumara::test {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

// LogPixelsSetting: the system's dots per inch for programs started while it
// lives; the setting before it comes back when it goes.
class LogPixelsSetting {
 public:
  explicit LogPixelsSetting(DWORD dpi) {
    DWORD size = sizeof old_;
    hadOld_ = RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr,
                           &old_, &size) == ERROR_SUCCESS;
    set_ = RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &dpi,
                           sizeof dpi) == ERROR_SUCCESS;
  }
  ~LogPixelsSetting() {
    if (hadOld_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &old_, sizeof old_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels);
    }
  }
  LogPixelsSetting(const LogPixelsSetting&) = delete;
  LogPixelsSetting& operator=(const LogPixelsSetting&) = delete;

  [[nodiscard]] bool set() const { return set_; }

 private:
  bool hadOld_ = false;
  DWORD old_ = 0;
  bool set_ = false;
};

fs::path BesideThisProgram(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return fs::path(self).parent_path() / name;
}

// RunProbe: the scaling probe with arguments; whether it ended with status 0
// within a minute.
bool RunProbe(const std::wstring& arguments) {
  const fs::path probe = BesideThisProgram(L"vellumara_win32_scaling_probe.exe");
  std::wstring commandLine = L"\"" + probe.wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "the probe did not start: " << GetLastError();
    return false;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  if (WaitForSingleObject(processHandle.get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(processHandle.get(), 99);
    WaitForSingleObject(processHandle.get(), INFINITE);
    ADD_FAILURE() << "the probe hung";
    return false;
  }
  DWORD status = 1;
  GetExitCodeProcess(processHandle.get(), &status);
  EXPECT_EQ(status, 0u) << "the probe could not open the window";
  return status == 0;
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ScalingTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(ScalingTest, EveryTextFitsItsControl) {
  const DWORD dpi = GetParam();
  ScratchDir dir;
  const fs::path report = dir.Root() / "report.txt";
  const fs::path picture =
      BesideThisProgram((L"window-" + std::to_wstring(dpi) + L"dpi.bmp").c_str());
  {
    LogPixelsSetting setting(dpi);
    ASSERT_TRUE(setting.set());
    ASSERT_TRUE(RunProbe(L"\"" + report.wstring() + L"\" \"" + picture.wstring() + L"\""));
  }
  const std::vector<std::string> lines = Lines(report);
  ASSERT_FALSE(lines.empty());
  // The window follows the setting, or the measures below say nothing.
  EXPECT_EQ(lines[0], "dpi " + std::to_string(dpi));
  std::ostringstream all;
  for (const std::string& line : lines) all << line << "\n";
  SCOPED_TRACE(all.str());
  int measured = 0;
  for (const std::string& line : lines) {
    if (line.find(" in ") == std::string::npos) continue;
    ++measured;
    EXPECT_NE(line.find(" fits "), std::string::npos) << line;
  }
  // the label, both buttons, both group boxes and the status bar's hint
  EXPECT_EQ(measured, 6);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScalingTest, ::testing::Values(96, 120, 144, 192),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace vellumara::test

// What the tests need of Windows, or of wine standing in for it.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/host.h"
#include "support/write_protect.h"

namespace vellumara::test {

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// An empty value removes the variable.
void UnsetEnvironment(const char* name) { _putenv_s(name, ""); }

int RunBesideThis(std::string_view name, const std::vector<std::string>& arguments, int timeoutMs) {
  std::wstring self(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (length == 0 || length >= self.size()) return -1;
  self.resize(length);
  const std::wstring program =
      (std::filesystem::path(self).parent_path() / PathFromUtf8(std::string(name) + ".exe"))
          .wstring();
  std::wstring commandLine = L"\"" + program + L"\"";
  for (const std::string& argument : arguments) {
    commandLine += L" \"" + PathFromUtf8(argument).wstring() + L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  int result = -1;
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode)) result = static_cast<int>(exitCode);
  } else {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  return result;
}

bool UnderWine() {
  // wine's ntdll carries a function of its own that Windows' lacks.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Windows has no attribute that keeps a folder's owner from making files in
// it short of rewriting its ACL, which wine does not honour: the tests that
// need one skip with this reason.
WriteProtect::WriteProtect(const std::filesystem::path& dir) : dir_(dir) {
  why_ = "no folder here can be closed to writing by its own user";
}

WriteProtect::~WriteProtect() = default;

}  // namespace vellumara::test

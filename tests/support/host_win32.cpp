// What the tests need of Windows, or of wine standing in for it.
#include <windows.h>

#include <tlhelp32.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/file_hold.h"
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

int ProcessThreadCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD self = GetCurrentProcessId();
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

namespace {

// One open handle in the system's list of every process's handles.
struct HandleEntry {
  void* object;
  ULONG_PTR process;
  ULONG_PTR value;
  ULONG access;
  USHORT creatorBackTrace;
  USHORT objectType;
  ULONG attributes;
  ULONG reserved;
};
struct HandleList {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntry entries[1];
};
constexpr int kSystemExtendedHandleInformation = 64;

// HandlesInSystemList: this process's handles as the system lists them;
// -1 when it lists none.
int HandlesInSystemList() {
  using Query = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(kSystemExtendedHandleInformation, buffer.data(),
                              static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) break;
    if (buffer.size() >= (64u << 20)) return -1;
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
  }
  const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
  const ULONG_PTR self = GetCurrentProcessId();
  int count = 0;
  for (ULONG_PTR i = 0; i < list->count; ++i) {
    if (list->entries[i].process == self) ++count;
  }
  return count;
}

}  // namespace

// wine answers GetProcessHandleCount with 0; its list of every handle is
// right.
int ProcessHandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) {
    return static_cast<int>(count);
  }
  return HandlesInSystemList();
}

// Read and write shared, delete not: neither a rename over the file nor its
// removal can go ahead while the hold lasts.
FileHold::FileHold(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why_ = "cannot open the file to hold it: error " + std::to_string(GetLastError());
    return;
  }
  held_ = file;
}

void FileHold::LetGo() {
  // the handle goes once, whichever thread lets go first
  void* file = held_.exchange(nullptr);
  if (file != nullptr) CloseHandle(file);
}

// Windows has no attribute that keeps a folder's owner from making files in
// it short of rewriting its ACL, which wine does not honour: the tests that
// need one skip with this reason.
WriteProtect::WriteProtect(const std::filesystem::path& dir) : dir_(dir) {
  why_ = "no folder here can be closed to writing by its own user";
}

WriteProtect::~WriteProtect() = default;

}  // namespace vellumara::test

// What the tests need of Windows, or of wine standing in for it.
#include <windows.h>

#include <cstdlib>

#include "support/host.h"
#include "support/write_protect.h"

namespace vellumara::test {

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// An empty value removes the variable.
void UnsetEnvironment(const char* name) { _putenv_s(name, ""); }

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

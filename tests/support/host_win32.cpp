// What the tests need of Windows, or of wine standing in for it.
#include <windows.h>

#include <cstdlib>

#include "support/host.h"

namespace vellumara::test {

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// An empty value removes the variable.
void UnsetEnvironment(const char* name) { _putenv_s(name, ""); }

bool UnderWine() {
  // wine's ntdll carries a function of its own that Windows' lacks.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vellumara::test

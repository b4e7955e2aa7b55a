// What the tests need of a POSIX system.
#include <cstdlib>

#include "support/host.h"

namespace vellumara::test {

void SetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

void UnsetEnvironment(const char* name) { unsetenv(name); }

bool UnderWine() { return false; }

}  // namespace vellumara::test

// Holds wine's desktop open for a whole test run. The first program that
// needs the desktop starts the process that draws it, and that process
// inherits the program's output: started by a test, it would keep CTest
// waiting on the test's output for as long as any other window program
// runs. Started by this program first, with no output of its own, it stays
// up for the run and no test starts it.
//
//   vellumara_desktop_holder.exe <file made once the desktop is up>
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  if (GetDesktopWindow() == nullptr) return 1;
  FILE* ready = _wfopen(argv[1], L"w");
  if (ready == nullptr) return 1;
  std::fclose(ready);
  Sleep(INFINITE);  // ended with the wine server at the end of the run
  return 0;
}

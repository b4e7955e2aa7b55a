// The program's entry point: it reads no command line, only the site file,
// once, before the window opens.
#include <windows.h>

#include "scrape/site_start.h"
#include "win32/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return vellumara::RunProgram(vellumara::StartSite());
}

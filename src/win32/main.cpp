// The program's entry point: it reads no command line.
#include <windows.h>

#include "win32/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return vellumara::RunProgram(); }

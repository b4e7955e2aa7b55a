// Resource ids of the Win32 program, shared by vellumara.rc and the code.
#pragma once

#define IDI_VELLUMARA 1

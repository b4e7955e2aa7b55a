# Cross-building the Windows program on Debian with mingw-w64 (64-bit, posix
# thread model, so std::thread and std::mutex are there).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Everything is linked statically (libstdc++, libgcc, winpthread): the .exe
# needs no DLL beside it. Tests run through CMAKE_CROSSCOMPILING_EMULATOR,
# which tools/test-windows.sh sets to its wine wrapper.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELLUMARA_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix names on purpose: the unsuffixed ones follow the alternatives
# system and may point at the win32 thread model.
set(CMAKE_C_COMPILER ${VELLUMARA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLUMARA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLUMARA_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VELLUMARA_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELLUMARA_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the mingw tree only, never from the host's
# /usr/include; programs (the build tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELLUMARA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# GCC 12 warns of an overlap inside std::string's own assign when it inlines
# it at -O2 (a false alarm of that compiler; its Linux build does not inline
# the same way): the project's warnings stay on, this one is off.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64 (installing whatever is
# missing) into build-windows/ and writes dist/vellumara.exe and
# dist/vellumara-windows.zip (the program and a short README for readers).
# Extra arguments go to cmake, e.g.
#   bash tools/windows.sh -DVELLUMARA_SITE_BASE=http://... -DVELLUMARA_SEARCH_ENDPOINT=http://.../cse/search?q=
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-windows.sh
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DVELLUMARA_TESTS=OFF "$@" >/dev/null
cmake --build build-windows

# The front end names its program; without one only the core was built.
if [ ! -f build-windows/vellumara-exe-path.txt ]; then
  echo "windows.sh: the core built; src/win32 holds no program yet, so dist/ is left as it is" >&2
  exit 1
fi
exe=$(cat build-windows/vellumara-exe-path.txt)
mkdir -p dist
x86_64-w64-mingw32-strip -o dist/vellumara.exe "$exe"

# Readers open the README in Notepad: CR LF line ends and a byte-order mark.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp dist/vellumara.exe "$staging/"
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' tools/windows-readme.txt; } >"$staging/README.txt"
zipfile="$PWD/dist/vellumara-windows.zip"
rm -f "$zipfile"
(cd "$staging" && zip -q -X "$zipfile" vellumara.exe README.txt)
ls -l dist/vellumara.exe dist/vellumara-windows.zip

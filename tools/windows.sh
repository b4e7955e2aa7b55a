#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64 (installing whatever is
# missing) into build-windows/ and writes dist/vellumara.exe and
# dist/vellumara-windows.zip (the program, a short README for readers and the
# example site file).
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

# Readers open the README and the example site file in Notepad: CR LF line
# ends and a byte-order mark (the site file reader takes both).
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp dist/vellumara.exe "$staging/"
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' tools/windows-readme.txt; } >"$staging/README.txt"
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' build-windows/vellumara-site.example.ini; } \
  >"$staging/vellumara-site.example.ini"
zipfile="$PWD/dist/vellumara-windows.zip"
rm -f "$zipfile"
(cd "$staging" && zip -q -X "$zipfile" vellumara.exe README.txt vellumara-site.example.ini)
ls -l dist/vellumara.exe dist/vellumara-windows.zip

# A build without the site's addresses works only with a site file.
if grep -q '^VELLUMARA_SEARCH_ENDPOINT:STRING=.*\.example/' build-windows/CMakeCache.txt; then
  echo "windows.sh: built without site addresses: the program says" \
       "\"本程序未配置小说网站地址,请在程序旁放置站点文件 vellumara-site.ini(见说明)\"" \
       "until a site file is put beside it (see README)" >&2
fi

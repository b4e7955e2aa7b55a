#!/usr/bin/env bash
# Runs a Windows program under wine with a time limit: CTest's emulator for
# the cross-built tests (CMAKE_CROSSCOMPILING_EMULATOR). The wine settings
# default to those tools/test-windows.sh uses, so a test can also be run by
# hand from build-wine/:
#   tools/wine-run.sh build-wine/tests/text/text_codepage_test.exe
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build-wine/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=;mshtml=}
# A hung program, or a wine that waits for a display, fails the test instead
# of holding up the run.
exec timeout --kill-after=10 "${VELLUMARA_WINE_TIMEOUT:-600}" wine "$@"

#!/usr/bin/env bash
# Runs a Windows program under wine with a time limit: CTest's emulator for
# the cross-built tests (CMAKE_CROSSCOMPILING_EMULATOR). The wine settings
# default to those tools/test-windows.sh uses, so a test can also be run by
# hand from build-wine/:
#   tools/wine-run.sh build-wine/tests/text/text_codepage_test.exe
# A program still running at the limit (VELLUMARA_WINE_TIMEOUT seconds, below
# CTest's own 300) has the call stacks of its threads printed by wine's
# debugger, so a hang says where it is, and is then ended: the test fails
# instead of holding up the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build-wine/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=;mshtml=}
limit=${VELLUMARA_WINE_TIMEOUT:-270}
program=$(basename "$1")

# threads_of: the debugger's call stacks of every thread of the program, its
# own frames named from its debugging information.
threads_of() {
  local stem=${program%.exe}
  timeout 60 winedbg --command "backtrace all" </dev/null 2>&1 |
    awk -v name="$program" '
      /^Backtracing for thread/ { shown = index(tolower($0), tolower(name)) > 0 }
      shown' |
    while IFS= read -r line; do
      if [[ $line =~ ^\ *[0-9]+\ (0x[0-9a-f]+)\ in\ $stem\ \( ]]; then
        where=$(x86_64-w64-mingw32-addr2line -f -C -p -e "$1" "${BASH_REMATCH[1]}" 2>/dev/null)
        line="$line  $where"
      fi
      printf '%s\n' "$line"
    done
}

wine "$@" &
child=$!
trap 'kill -KILL "$child" 2>/dev/null' TERM INT
(
  # the watch leaves no process of its own behind to hold CTest's pipes
  trap 'kill "$nap" 2>/dev/null; exit 0' TERM
  sleep "$limit" </dev/null >/dev/null 2>&1 &
  nap=$!
  wait "$nap"
  kill -0 "$child" 2>/dev/null || exit 0
  echo "wine-run.sh: $program still running after $limit s; its threads:" >&2
  threads_of "$1" >&2
  kill -KILL "$child" 2>/dev/null
) &
watch=$!
wait "$child"
status=$?
kill "$watch" 2>/dev/null
wait "$watch" 2>/dev/null
exit "$status"

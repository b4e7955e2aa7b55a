#!/usr/bin/env bash
# The Windows build's tests under wine: cross-builds build-wine/ with the
# tests, prepares a private wine prefix and runs CTest with wine as the
# emulator, inside a virtual display. Called by tools/test.sh; runs alone too.
# Extra arguments go to ctest (e.g. -R Codepage).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-wine
fail() { echo "test-windows.sh: $*" >&2; exit 1; }
bash tools/setup-windows.sh
bash tools/fetch-httplib.sh "$build/httplib"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DVELLUMARA_HTTPLIB_INCLUDE="$root/$build/httplib" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tools/wine-run.sh" >/dev/null
cmake --build "$build"

# One prefix for this build, one wine server for the whole phase.
export WINEPREFIX="$root/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export WINEARCH=win64

# A GUI program hangs without a display, and the wine server keeps the one it
# started with: a private Xvfb for the whole phase.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start on $display"

# The wine server inherits the output of the first program that starts it, and
# CTest would wait for that pipe for ever: start it here, detached from ours.
# A server left from an earlier run may hold another display: end it first.
mkdir -p "$WINEPREFIX"
timeout 30 wineserver -k >/dev/null 2>&1 || true
timeout 60 wineserver -p </dev/null >/dev/null 2>&1 || fail "the wine server did not start"
timeout 300 wine cmd /c exit 0 </dev/null >/dev/null 2>&1 ||
  fail "wine could not prepare its prefix $WINEPREFIX"

reg() { timeout 60 wine reg "$@" /f </dev/null >/dev/null 2>&1 || fail "wine reg $2 $4 failed"; }
# A crash must fail the test, not open wine's debugger and end with status 0.
reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d ''
reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 0
# Chinese in the window instead of empty boxes.
reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
fontdir="$WINEPREFIX/drive_c/windows/Fonts"
[ -e "$fontdir/wqy-microhei.ttc" ] || ln -sf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fontdir/"

# The desktop held up for the whole phase by a program of ours with no output:
# the first window program would otherwise start wine's desktop process and
# hand it its output, and CTest would wait on that test for as long as other
# window programs keep the desktop up.
ready="$root/$build/desktop-ready"
rm -f "$ready"
setsid wine "$root/$build/tests/vellumara_desktop_holder.exe" "$(timeout 60 winepath -w "$ready" 2>/dev/null)" \
  </dev/null >/dev/null 2>&1 &
for _ in $(seq 600); do [ -e "$ready" ] && break; sleep 0.1; done
[ -e "$ready" ] || fail "wine's desktop did not come up"

# wine is not Windows: a test that fails there is run once more (its first
# run, and the call stacks of a program that hung, stay in the log); one that
# fails twice fails the phase. Repeat options given here replace this one.
repeat=(--repeat until-pass:2)
for arg in "$@"; do [[ $arg == --repeat* ]] && repeat=(); done

# report_repeats: names, from CTest's log of this run, every test that ran more
# than once, and whether its last run passed, so that a test that fails now
# and then is seen and not hidden by the second run.
report_repeats() {
  local log=Testing/Temporary/LastTest.log
  [ -f "$log" ] || { echo "test-windows.sh: no CTest log to tell which tests ran twice" >&2; return; }
  awk '
    /^[0-9]+\/[0-9]+ Testing: / {
      name = $0
      sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
      if (runs[name]++ == 0) order[++count] = name
      next
    }
    /^Test [A-Za-z]+\.$/ { last[name] = $2 }
    END {
      for (i = 1; i <= count; i++) if (runs[order[i]] > 1) again[++repeated] = order[i]
      if (repeated == 0) { print "test-windows.sh: no test needed a second run"; exit }
      print "test-windows.sh: " repeated " test(s) failed their first run and ran again:"
      for (i = 1; i <= repeated; i++) {
        verdict = last[again[i]] == "Passed." ? "passed the second time" : "failed again"
        print "  " again[i] "  (" verdict ")"
      }
    }' "$log"
}

cd "$build"
status=0
ctest --output-on-failure -j "$(nproc)" "${repeat[@]}" "$@" || status=$?
report_repeats
exit "$status"

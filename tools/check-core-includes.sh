#!/usr/bin/env bash
# Fails when a file of the core (src/text, src/http, src/window, src/scrape)
# includes a header of a window system, of a platform or of curl, or a header
# of the tree outside the core. The core builds the same on every platform;
# what differs lives in src/platform, src/qt and src/win32, behind core
# headers. Called by tools/test.sh; runs alone too.
set -euo pipefail
cd "$(dirname "$0")/.."

core=(src/text src/http src/window src/scrape)

# <...> headers the core never includes (extended regular expressions, matched
# against the whole name between the brackets).
forbidden=(
  # Qt
  'Q[A-Za-z0-9_]*'
  'Qt[A-Za-z0-9_]*/.*'
  # Windows
  '[Ww]in[A-Za-z0-9_]*\.h'
  '[Ww][Ss]2[A-Za-z0-9_]*\.h'
  'commctrl\.h' 'commdlg\.h' 'shlobj\.h' 'shellapi\.h' 'shlwapi\.h' 'knownfolders\.h'
  'objbase\.h' 'combaseapi\.h' 'ole2\.h' 'iphlpapi\.h' 'mmsystem\.h' 'dwmapi\.h'
  'uxtheme\.h' 'shellscalingapi\.h' 'processthreadsapi\.h' 'synchapi\.h'
  'fileapi\.h' 'handleapi\.h' 'libloaderapi\.h' 'stringapiset\.h' 'tchar\.h'
  'io\.h' 'direct\.h' 'process\.h' 'conio\.h'
  # curl and the other libraries of the platform files
  'curl/.*' 'iconv\.h' 'langinfo\.h'
  # POSIX
  'unistd\.h' 'pthread\.h' 'fcntl\.h' 'dirent\.h' 'dlfcn\.h' 'poll\.h' 'netdb\.h'
  'spawn\.h' 'pwd\.h' 'grp\.h' 'termios\.h' 'syslog\.h' 'semaphore\.h'
  'sys/.*' 'netinet/.*' 'arpa/.*'
  # other window systems
  'X11/.*' 'xcb/.*' 'wayland-.*' 'gtk/.*' 'gdk/.*' 'glib\.h' 'glib/.*'
)
# "..." headers of the tree the core may include: its own.
own='(text|http|window|scrape)/.*'

angle="^($(IFS='|'; echo "${forbidden[*]}"))$"
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'
files=0
bad=0
while IFS= read -r -d '' file; do
  files=$((files + 1))
  line=0
  while IFS= read -r text || [ -n "$text" ]; do
    line=$((line + 1))
    [[ $text =~ $include ]] || continue
    name=${BASH_REMATCH[2]}
    if [ "${BASH_REMATCH[1]}" = '<' ]; then
      [[ $name =~ $angle ]] || continue
    else
      [[ $name =~ ^$own$ ]] && continue
    fi
    echo "check-core-includes.sh: $file:$line includes $name" >&2
    bad=$((bad + 1))
  done <"$file"
done < <(find "${core[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0)

[ "$files" -gt 0 ] || { echo "check-core-includes.sh: no core file found" >&2; exit 1; }
if [ "$bad" -ne 0 ]; then
  echo "check-core-includes.sh: the core includes a window-system, platform or curl header, or" \
       "one from outside the core; such code belongs in src/platform, src/qt or src/win32" >&2
  exit 1
fi
echo "check-core-includes.sh: $files core files include no window-system, platform or curl header"

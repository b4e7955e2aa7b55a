#!/usr/bin/env bash
# Installs what is missing, builds and opens the window. The program runs from
# ~/Vellumara, where its books land: a rebuild or removing build/ keeps them.
#
# With --demo: also serves the sample site (the tests' fixture site, not a real
# site) on 127.0.0.1 and runs the program from ~/Vellumara-demo with a site
# file beside it that points at the sample; the sample ends with the window.
set -euo pipefail
cd "$(dirname "$0")/.."
demo=false
if [ "${1:-}" = "--demo" ]; then demo=true; fi
bash tools/setup.sh
if ! $demo; then
  bash tools/build.sh build -DVELLUMARA_TESTS=OFF -DVELLUMARA_BENCH=OFF
  home="${VELLUMARA_HOME:-$HOME/Vellumara}"
  install -D -m 755 build/src/qt/vellumara "$home/vellumara"
  echo "books go to $home"
  exec "$home/vellumara"
fi

bash tools/build.sh build -DVELLUMARA_TESTS=OFF -DVELLUMARA_BENCH=OFF -DVELLUMARA_DEMO=ON
home="${VELLUMARA_DEMO_HOME:-$HOME/Vellumara-demo}"
install -D -m 755 build/src/qt/vellumara "$home/vellumara"

# The sample site prints its address first; it is ended when this script ends.
address_file=$(mktemp)
build/tools/demo/vellumara_demo_site >"$address_file" &
site=$!
trap 'kill "$site" 2>/dev/null || true; wait "$site" 2>/dev/null || true; rm -f "$address_file"' EXIT
for _ in $(seq 100); do
  [ -s "$address_file" ] && break
  kill -0 "$site" 2>/dev/null || { echo "run.sh: the sample site did not start" >&2; exit 1; }
  sleep 0.1
done
base=$(head -n 1 "$address_file")
[ -n "$base" ] || { echo "run.sh: the sample site gave no address" >&2; exit 1; }

# The example site file, pointed at the sample site.
sed -e "s|^name = .*|name = 示例站点|" \
    -e "s|^base = .*|base = $base|" \
    -e "s|^search = .*|search = $base/cse/search?q={name}\&s=8108208238784316788\&nsid=\&entry=1|" \
    build/vellumara-site.example.ini >"$home/vellumara-site.ini"
echo "sample site (a sample, not a real site) at $base; search for 测试; books go to $home"
"$home/vellumara"

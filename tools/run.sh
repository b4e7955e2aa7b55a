#!/usr/bin/env bash
# Installs what is missing, builds and opens the window. The program runs from
# ~/Vellumara, where its books land: a rebuild or removing build/ keeps them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build -DVELLUMARA_TESTS=OFF -DVELLUMARA_BENCH=OFF
home="${VELLUMARA_HOME:-$HOME/Vellumara}"
install -D -m 755 build/src/qt/vellumara "$home/vellumara"
echo "books go to $home"
exec "$home/vellumara"

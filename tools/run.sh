#!/usr/bin/env bash
# Installs what is missing, builds and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build -DVELLUMARA_TESTS=OFF -DVELLUMARA_BENCH=OFF
exec ./build/src/qt/vellumara

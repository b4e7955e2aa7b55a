#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first the normal build,
# then the Windows build under wine (tools/test-windows.sh), then the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, whose CTest
# summary ends the output. Each build states every option it needs, so
# whatever an earlier run left in the cache (run.sh builds without tests)
# cannot change what is tested.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
options=(-DVELLUMARA_TESTS=ON -DVELLUMARA_BENCH=OFF -DVELLUMARA_WERROR=ON)
bash tools/build.sh build "${options[@]}" -DVELLUMARA_SANITIZE=OFF
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs")
bash tools/test-windows.sh
bash tools/build.sh build-sanitize "${options[@]}" -DVELLUMARA_SANITIZE=ON
cd build-sanitize && ctest --output-on-failure --no-tests=error -j "$jobs"

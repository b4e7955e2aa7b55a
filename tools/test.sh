#!/usr/bin/env bash
# Installs what is missing, checks what the tree promises and runs every test:
# first two checks of the sources (the core includes no window-system,
# platform or curl header; every file is laid out as .clang-format says), then
# the normal build, the Windows build under wine (tools/test-windows.sh), the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and last
# the tests that load no Qt under ThreadSanitizer, whose CTest summary ends
# the output. Each build states every option it needs, so whatever an earlier
# run left in the cache (run.sh builds without tests) cannot change what is
# tested.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/check-core-includes.sh
bash tools/check-format.sh
jobs=$(nproc)
options=(-DVELLUMARA_TESTS=ON -DVELLUMARA_BENCH=OFF -DVELLUMARA_WERROR=ON)
bash tools/build.sh build "${options[@]}" -DVELLUMARA_SANITIZE=OFF -DVELLUMARA_TSAN=OFF
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs")
bash tools/test-windows.sh
bash tools/build.sh build-sanitize "${options[@]}" -DVELLUMARA_SANITIZE=ON -DVELLUMARA_TSAN=OFF
(cd build-sanitize && ctest --output-on-failure --no-tests=error -j "$jobs")
# ThreadSanitizer: a build without the Qt front end and its tests (Qt's own
# synchronization is not instrumented); the first report fails its test.
bash tools/build.sh build-tsan "${options[@]}" -DVELLUMARA_SANITIZE=OFF -DVELLUMARA_TSAN=ON
cd build-tsan && ctest --output-on-failure --no-tests=error -j "$jobs"

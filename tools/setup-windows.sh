#!/usr/bin/env bash
# Installs the Debian 12 packages the Windows build and its wine tests need,
# when missing. The posix-thread compiler only: the plain g++-mingw-w64-x86-64
# package would make the win32-thread compiler the default. Wine 64-bit only.
set -euo pipefail
packages=(g++-mingw-w64-x86-64-posix cmake ninja-build zip wine wine64 xvfb xauth
          googletest libcpp-httplib-dev fonts-wqy-microhei)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

#!/usr/bin/env bash
# Puts the single-header cpp-httplib into the folder $1 (made when missing), for
# the cross-built tests. Debian's package ships the header split from a Linux
# library, so the header comes whole from the same source package, with the
# same Debian patches: the servers the wine tests run are those of the Linux
# tests. Quick when the header is already there.
set -euo pipefail
dest=$1
[ -f "$dest/httplib.h" ] && exit 0
mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The version the Linux tests build against.
version=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)
# A private apt state with the source index only: the system's is left alone.
# The source lines are the system's own package sources, read as source ones.
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src" "$work/sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$work/sources/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -nE 's/^deb[[:space:]]/deb-src /p' "$f" >"$work/sources/$(basename "$f").list"
done
: >"$work/sources.list"
apt=(apt-get -qq -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/sources"
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1
     -o APT::Sandbox::User=root)
"${apt[@]}" update
(cd "$work/src" && "${apt[@]}" source --download-only "cpp-httplib=$version" 2>/dev/null)
tar -xf "$work"/src/*.orig.tar.* -C "$work/src"
tar -xf "$work"/src/*.debian.tar.* -C "$work/src"
upstream=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d ! -name debian)
if [ -f "$work/src/debian/patches/series" ]; then
  while read -r p; do
    [ -n "$p" ] && [ "${p#\#}" = "$p" ] && patch -s -d "$upstream" -p1 <"$work/src/debian/patches/$p"
  done <"$work/src/debian/patches/series"
fi
cp "$upstream/httplib.h" "$upstream/LICENSE" "$dest/"
echo "fetch-httplib: cpp-httplib $version into $dest"

#!/usr/bin/env bash
# Fetches Dear ImGui 1.90.1 from Debian's source archive (trixie), checks its SHA-256 and unpacks it.
#
# Usage: fetch_imgui.sh DEST_DIR [DOWNLOAD_CACHE_DIR]
#   The verified tarball is kept in DOWNLOAD_CACHE_DIR (default: DEST_DIR.download), so further
#   build trees that share the cache unpack it without going to the network.
#   LQ_DEBIAN_MIRROR=URI overrides the mirror read from the machine's apt sources.
set -euo pipefail

SOURCE_PACKAGE=imgui
SOURCE_VERSION=1.90.1+ds-1
SUITE=trixie
TARBALL=imgui_1.90.1+ds.orig.tar.xz
TARBALL_SHA256=ecce377df0f90b292f15dcbd83d438bddc162b2388c881132bde18c787572a1c

# shellcheck source=scripts/debian_source.sh
. "$(dirname "${BASH_SOURCE[0]}")/debian_source.sh"

log() { echo "fetch_imgui: $*" >&2; }
die() {
    log "error: $*"
    exit 1
}

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    die "usage: $0 DEST_DIR [DOWNLOAD_CACHE_DIR]"
fi
dest=$(realpath -m "$1")
cache=$(realpath -m "${2:-$dest.download}")
stamp="$dest/.lq-fetched"

is_unpacked() {
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$TARBALL_SHA256" ] && [ -f "$dest/imgui.h" ]
}

if is_unpacked; then
    exit 0
fi

debian_orig_tarball "$SUITE" "$SOURCE_PACKAGE" "$SOURCE_VERSION" "$TARBALL" "$TARBALL_SHA256" "$cache" ||
    die "cannot fetch $TARBALL; configure with -DLQ_IMGUI_DIR=<Dear ImGui 1.90 folder> instead"

# Unpack beside DEST_DIR and swap it in, so an interrupted run never looks complete.
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if is_unpacked; then
    exit 0
fi
tmp="$dest.tmp.$$"
rm -rf "$tmp"
mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
tar -xJf "$cache/$TARBALL" -C "$tmp" --strip-components=1 --no-same-owner
grep -q '#define IMGUI_VERSION  *"1\.90\.1"' "$tmp/imgui.h" || die "$TARBALL does not hold Dear ImGui 1.90.1"
echo "$TARBALL_SHA256" >"$tmp/.lq-fetched"
rm -rf "$dest"
mv "$tmp" "$dest"
trap - EXIT
log "Dear ImGui 1.90.1 unpacked into $dest"

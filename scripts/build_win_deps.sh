#!/usr/bin/env bash
# Builds the libraries the Windows executables link, for the MinGW-w64 target, from Debian's
# original source tarballs (pinned and checksummed), into one static prefix with pkg-config files.
# A library whose stamp matches its tarball and its recipe is not built again.
#
# Usage: build_win_deps.sh PREFIX DOWNLOAD_DIR WORK_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/debian_source.sh
. "$here/debian_source.sh"

log() { echo "build_win_deps: $*" >&2; }
die() {
    log "error: $*"
    exit 1
}

[ $# -eq 3 ] || die "usage: $0 PREFIX DOWNLOAD_DIR WORK_DIR"
prefix=$(realpath -m "$1")
downloads=$(realpath -m "$2")
work=$(realpath -m "$3")
toolchain="$here/../cmake/mingw-w64.cmake"
triplet=x86_64-w64-mingw32
jobs="${LQ_DEPS_JOBS:-2}"
# The libraries parse images from anywhere: stack canaries and checked C library calls, as in
# the programs' own code (the checks need the optimiser).
hardening=(-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2)

# name suite package version tarball sha256 licence-files (paths inside the tarball, comma-separated)
LIBS=(
    "glfw bookworm glfw3 3.3.8-1 glfw3_3.3.8.orig.tar.gz f30f42e05f11e5fc62483e513b0488d5bceeab7d9c5da0ffe2252ad81816c713 LICENSE.md"
    "spng bookworm libspng 0.7.3-3 libspng_0.7.3.orig.tar.gz a50cadbe808ffda1a7fab17d145f52a23b163f34b3eb3696c7ecb5a52340fc1d LICENSE"
    "jpeg bookworm libjpeg-turbo 1:2.1.5-2 libjpeg-turbo_2.1.5.orig.tar.gz 254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c LICENSE.md,README.ijg"
    "deflate bookworm libdeflate 1.14-1 libdeflate_1.14.orig.tar.gz 89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac COPYING"
    "isal bookworm libisal 2.30.0-5 libisal_2.30.0.orig.tar.xz f363f1be3d657d5676cef5253ee2233e60116e2fa9c9de86881185bf81e0e4b8 LICENSE"
    "freetype bookworm freetype 2.12.1+dfsg-5+deb12u4 freetype_2.12.1+dfsg.orig.tar.xz 7dedb6b9adf331559daea614a83b8de42a753e685ec8e1c4bdb4529eb880b0d1 LICENSE.TXT,docs/FTL.TXT"
)

cmake_build() {
    local src="$1" build="$2"
    shift 2
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POLICY_DEFAULT_CMP0069=NEW -DCMAKE_C_FLAGS="${hardening[*]}" "$@" >"$build.log" 2>&1 ||
        {
            tail -n 30 "$build.log" >&2
            return 1
        }
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 && cmake --install "$build" >>"$build.log" 2>&1 ||
        {
            tail -n 30 "$build.log" >&2
            return 1
        }
}

build_glfw() {
    cmake_build "$1" "$2" -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
}

# write_pc NAME DESCRIPTION VERSION CFLAGS LIBS
write_pc() {
    cat >"$prefix/lib/pkgconfig/$1.pc" <<PC
prefix=$prefix
Name: $1
Description: $2
Version: $3
Cflags: -I\${prefix}/include $4
Libs: -L\${prefix}/lib $5
PC
}

# Its CMake static switch is broken in 0.7.3: the one source file is compiled directly.
build_spng() {
    local src="$1" build="$2"
    mkdir -p "$build" "$prefix/lib/pkgconfig" "$prefix/include"
    "$triplet-gcc-posix" "${hardening[@]}" -DSPNG_STATIC -c "$src/spng/spng.c" -o "$build/spng.o"
    rm -f "$prefix/lib/libspng.a"
    "$triplet-gcc-ar-posix" rcs "$prefix/lib/libspng.a" "$build/spng.o"
    cp "$src/spng/spng.h" "$prefix/include/"
    write_pc spng "PNG decoding and encoding (static)" 0.7.3 "-DSPNG_STATIC" "-lspng -lz"
}

build_jpeg() {
    cmake_build "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
        -DWITH_JPEG8=OFF -DWITH_SIMD=ON
}

# 1.14 has only a Makefile, which names the static library for MSVC: its sources are compiled here.
build_deflate() {
    local src="$1" build="$2"
    mkdir -p "$build" "$prefix/lib/pkgconfig" "$prefix/include"
    local objects=()
    for c in "$src"/lib/*.c "$src"/lib/x86/*.c; do
        local o="$build/$(basename "$c" .c).o"
        "$triplet-gcc-posix" "${hardening[@]}" -I"$src" -c "$c" -o "$o"
        objects+=("$o")
    done
    rm -f "$prefix/lib/libdeflate.a"
    "$triplet-gcc-ar-posix" rcs "$prefix/lib/libdeflate.a" "${objects[@]}"
    cp "$src/libdeflate.h" "$prefix/include/"
    write_pc libdeflate "DEFLATE, zlib and gzip compression (static)" 1.14 "" "-ldeflate"
}

# isa-l's own makefile knows the MinGW-w64 target. Only its deflate and inflate (with the CRCs
# they use) are built; the assembly goes through nasm, as libjpeg-turbo's does.
build_isal() {
    local src="$1" build="$2"
    mkdir -p "$prefix/lib/pkgconfig" "$prefix/include/isa-l"
    make -C "$src" -f Makefile.unx -j "$jobs" arch=mingw units=igzip AS=nasm \
        CC="$triplet-gcc-posix" AR="$triplet-gcc-ar-posix" DEBUG="${hardening[*]}" lib \
        >"$build.log" 2>&1 || {
        tail -n 30 "$build.log" >&2
        return 1
    }
    cp "$src/bin/isa-l.a" "$prefix/lib/libisal.a"
    cp "$src"/include/*.h "$prefix/include/isa-l/"
    write_pc libisal "Intelligent Storage Acceleration Library: deflate and inflate (static)" \
        2.30.0 "" "-lisal"
}

# Only TrueType and OpenType outlines are needed: no bzip2, PNG glyphs or shaping. Gzip goes
# through the target's zlib: FreeType's bundled copy would clash with it in a static link.
build_freetype() {
    cmake_build "$1" "$2" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

mkdir -p "$prefix" "$downloads" "$work"
exec 8>"$work/lock"
flock 8
for entry in "${LIBS[@]}"; do
    read -r name suite package version tarball sha256 licences <<<"$entry"
    stamp="$prefix/.lq-built-$name"
    # The licence texts travel with the executables; they come from the same tarball.
    if [ ! -d "$prefix/share/licences/$name" ]; then
        debian_orig_tarball "$suite" "$package" "$version" "$tarball" "$sha256" "$downloads" ||
            die "cannot fetch $tarball"
        mkdir -p "$prefix/share/licences/$name.tmp"
        IFS=, read -r -a files <<<"$licences"
        top=$(tar -tf "$downloads/$tarball" | sed -n "1s|/.*||p")
        tar -xf "$downloads/$tarball" -C "$prefix/share/licences/$name.tmp" --strip-components=1 \
            --no-same-owner "${files[@]/#/$top/}"
        mv "$prefix/share/licences/$name.tmp" "$prefix/share/licences/$name"
    fi
    # A library is rebuilt when its tarball, its recipe, its flags or the toolchain changes.
    recipe=$({ declare -f "build_$name" cmake_build write_pc; echo "${hardening[*]}"; cat "$toolchain"; } |
        sha256sum | cut -d' ' -f1)
    want="$sha256 $recipe"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
        continue
    fi
    debian_orig_tarball "$suite" "$package" "$version" "$tarball" "$sha256" "$downloads" ||
        die "cannot fetch $tarball"
    src="$work/$name-src"
    rm -rf "$src" "$work/$name-build"
    mkdir -p "$src"
    tar -xf "$downloads/$tarball" -C "$src" --strip-components=1 --no-same-owner
    log "building $name for Windows"
    "build_$name" "$src" "$work/$name-build" || die "building $name failed (log: $work/$name-build.log)"
    echo "$want" >"$stamp"
    rm -rf "$src" "$work/$name-build"
done

#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and fuzzing need.
# Idempotent: packages already present are skipped, and apt-get update runs at most once.
# With --app only what building the program needs; with --package that and what building its
# Debian package needs; with --bench it adds the peers the side-by-side benchmark runs against.
set -euo pipefail

APP_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build git pkg-config ca-certificates ccache
  # libraries
  libssl-dev libspng-dev libturbojpeg0-dev libjpeg62-turbo-dev libdeflate-dev zlib1g-dev
  # the streaming deflate of the output PNG
  libisal-dev
  # GUI toolkit: Dear ImGui's source comes from Debian's archive via apt-get source, unpacked with xz
  libfreetype-dev libglfw3-dev libgl-dev libopengl-dev xz-utils
  # the open-file dialog on Linux; installed fonts for the characters the built-in ones lack
  libgtk-3-dev libfontconfig-dev
  # built-in fonts, embedded at build time; fontTools cuts the symbol subset out of Symbola
  fonts-dejavu-core fonts-symbola python3-fonttools
)
# dpkg-buildflags and dpkg-shlibdeps; CPack finds the programs' libraries with file
PACKAGE_PACKAGES=(dpkg-dev file)
PACKAGES=(
  "${APP_PACKAGES[@]}"
  "${PACKAGE_PACKAGES[@]}"
  # fuzzing and sanitizers with clang
  clang libclang-rt-14-dev
  # the formatting check
  clang-format
  # tests and benchmarks; a colour emoji font and a Han font for the font fall-back tests
  libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-color-emoji fonts-wqy-microhei
  # extracting the translators' template from the code (xgettext), checked by a test
  gettext
  # the streamed PNG read back by two other decoders
  libpng-dev python3-pil
  # the real window under a virtual X server, with software OpenGL
  xvfb xdotool xclip libgl1-mesa-dri libglx-mesa0 python3 python3-xlib
  # a session bus that starts dconf, as a desktop has: the file dialog must write no settings
  dbus-daemon dconf-service
  # checking the Debian package and its installed files, in a fresh Debian root
  desktop-file-utils appstream lintian debootstrap
  # the Windows executables: cross compiler, target zlib, nasm for libjpeg-turbo's SIMD code,
  # Wine to run them, icoutils to read their resources back and NSIS for the installer
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm wine wine64 icoutils nsis
)

if [ "${1:-}" = "--app" ]; then
  PACKAGES=("${APP_PACKAGES[@]}")
elif [ "${1:-}" = "--package" ]; then
  PACKAGES=("${APP_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}")
elif [ "${1:-}" = "--bench" ]; then
  # mate-backgrounds: a large real photograph, the benchmarks' cover
  PACKAGES+=(steghide stepic hyperfine time mate-backgrounds)
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  SUDO=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Builds the Debian package with Debian's own compiler and hardening flags:
# build/package/lumenquill_<version>_<arch>.deb. Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --package

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake --preset package \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null
cmake --build --preset package -j "$(nproc)"
# A package of an earlier version would otherwise match build/package/lumenquill_*.deb too.
rm -f build/package/lumenquill_*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/lumenquill_*.deb

#!/usr/bin/env bash
# Cross-builds lumenquill.exe and lumenquill-cli.exe for 64-bit Windows and packs the release
# twice, with the README, the notices and the licences of what is inside: the portable zip
# (build/windows/lumenquill-<version>-windows.zip) and the per-user installer
# (build/windows/lumenquill-<version>-windows-setup.exe).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target lumenquill lumenquill-cli windows_zip windows_installer
ls -1 build/windows/lumenquill-*-windows.zip build/windows/lumenquill-*-windows-setup.exe

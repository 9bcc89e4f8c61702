#!/usr/bin/env bash
# Cross-builds lumenquill.exe and lumenquill-cli.exe for 64-bit Windows and packs the release
# zip (build/windows/lumenquill-<version>-windows.zip), with the licences of what is inside.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target lumenquill lumenquill-cli windows_zip
ls -1 build/windows/lumenquill-*-windows.zip

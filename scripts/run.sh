#!/usr/bin/env bash
# Builds the window program alone (no tests, benchmarks or fuzz targets) and launches it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --app
cmake --preset app >/dev/null
cmake --build --preset app -j "$(nproc)"
exec ./build/app/src/lumenquill

#!/usr/bin/env bash
# Builds everything and launches the Lumenquill window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec ./build/release/src/lumenquill

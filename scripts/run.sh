#!/usr/bin/env bash
# Builds everything and runs the program's main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
./build/release/tools/lumenquill-codec-demo

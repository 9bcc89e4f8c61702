#!/usr/bin/env bash
# Fails when a C++ source in the tree differs from what clang-format makes of it (.clang-format);
# lists the files. Fix with: git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.hpp' '*.inc' | xargs -0 clang-format --dry-run --Werror
echo "formatting: $(git ls-files '*.cpp' '*.hpp' '*.inc' | wc -l) files as clang-format writes them"

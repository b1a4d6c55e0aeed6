#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Ostrelle with its tests and runs the whole suite
# headless (tests that need a display start their own Xvfb).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh"
"$top/tools/build.sh" "$top/build-test" -DOSTRELLE_BUILD_TESTS=ON -DOSTRELLE_BUILD_BENCH=ON
cd "$top/build-test"
ctest --output-on-failure -j2 --timeout 300

#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Ostrelle and runs it. Arguments go to the program
# (none: the saver; /c: the Setup dialog; /p <window id>: the preview).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh"
"$top/tools/build.sh" "$top/build" -DOSTRELLE_BUILD_TESTS=OFF -DOSTRELLE_BUILD_BENCH=OFF
exec "$top/build/bin/ostrelle" "$@"

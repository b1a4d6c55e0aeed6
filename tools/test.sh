#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds Ostrelle with its tests and runs the whole suite
# headless (tests that need a display start their own Xvfb), after checking that every C++
# file is formatted as .clang-format says. Then builds it once more with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite again there
# (OSTRELLE_SANITIZERS=0 skips that second pass).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/install-deps.sh"

# One formatting style (.clang-format): every tracked C++ file must already be in it.
(cd "$top" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)

"$top/tools/build.sh" "$top/build-test" -DOSTRELLE_BUILD_TESTS=ON -DOSTRELLE_BUILD_BENCH=ON
(cd "$top/build-test" && ctest --output-on-failure -j2 --timeout 300)

if [ "${OSTRELLE_SANITIZERS:-1}" != 0 ]; then
    "$top/tools/build.sh" "$top/build-sanitize" -DOSTRELLE_BUILD_TESTS=ON \
        -DOSTRELLE_BUILD_BENCH=OFF -DOSTRELLE_SANITIZE=ON
    # System libraries keep some allocations until exit; the programs the tests start
    # inherit this too.
    export LSAN_OPTIONS="suppressions=$top/tests/lsan-system.supp:print_suppressions=0"
    (cd "$top/build-sanitize" && ctest --output-on-failure -j2 --timeout 600)
fi

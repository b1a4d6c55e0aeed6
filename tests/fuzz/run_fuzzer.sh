#!/bin/sh
# Runs one libFuzzer target with its recorded settings.
#
#   tests/fuzz/run_fuzzer.sh <target> [seconds] [build folder]
#
# target: regfile, bmp, jpeg, formpicture or wave. New inputs go to a work corpus
# (${FUZZ_WORK:-/tmp/ostrelle-fuzz}/<target>); the committed seeds are read only. A crash
# is written there as crash-<sha1>; copy it into tests/fuzz/corpus/<target>/ under a name
# that says what it breaks. Extra libFuzzer flags may follow in FUZZ_FLAGS.
set -eu

target=${1:?target: regfile, bmp, jpeg, formpicture or wave}
seconds=${2:-600}
here=$(cd "$(dirname "$0")" && pwd)
build=${3:-$here/../../../build-fuzz}

case $target in
    regfile) max_len=2048 ;;
    bmp|jpeg|formpicture|wave) max_len=4096 ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
esac

work=${FUZZ_WORK:-/tmp/ostrelle-fuzz}/$target
mkdir -p "$work"
exec "$build/tests/fuzz/fuzz_$target" \
    -max_len=$max_len -rss_limit_mb=2048 -timeout=10 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -dict="$here/dict/$target.dict" -artifact_prefix="$work/" \
    ${FUZZ_FLAGS:-} \
    "$work" "$here/corpus/$target"

#!/usr/bin/env bash
# Rebuilds every file under assets/ and docs/art.png from the generator's code.
# The output is the same byte for byte on every run.
#   tools/artgen/make-assets.sh [BUILD_DIR]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${1:-${TMPDIR:-/tmp}/ostrelle-artgen-build}"
fonts=/usr/share/fonts/truetype/dejavu
assets="$repo/assets"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
tool="$build/ostrelle_artgen"

"$tool" pictures "$assets" "$fonts"

# Sound: raw PCM from the generator (the loop's last 288 samples, then the
# loop), MPEG-2 Layer III from lame with every option pinned, then the frames
# repacked to the fixed 130-byte layout and checked as the saver will play it.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" surf-pcm "$work/surf.raw"
# -V/-B: variable rate never above 40 kbit/s and --nores: each frame's data
# within the frame, so every frame fits the fixed unpadded 40 kbit/s frame it
# is repacked into and the first frame needs nothing before it.
# -t: no tag frame.
lame --silent --nohist -r -s 22.05 --bitwidth 16 --signed --little-endian \
    -m j -q 2 -V 4 -B 40 --nores -t --resample 22.05 "$work/surf.raw" "$work/surf.mp3"
"$tool" wave "$work/surf.mp3" "$assets/sound/sea.wav"
"$tool" sound-check "$assets/sound/sea.wav"

"$tool" sheet "$assets" "$fonts/DejaVuSans.ttf" "$repo/docs/art.png"

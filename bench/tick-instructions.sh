#!/usr/bin/env bash
# Instructions per frame tick of the running saver, counted by callgrind, at several screen
# sizes, side by side in one run (and beside another build given as NAME=DIR). Each run is the
# saver standalone with its default settings but the sound (--no-sound) on a fresh Xvfb of that
# size, counted only inside TForm1::Timer1Timer (the scene, the flip and the presenter), for a
# span of seconds; the figure is the instructions counted divided by the ticks counted.
#   bench/tick-instructions.sh [build dir] [sizes] [span s] [NAME=BUILD_DIR...]
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
sizes="${2:-800x600 1920x1080 3840x2160}"
span="${3:-15}"
shift $(( $# < 3 ? $# : 3 ))
builds=("ostrelle=$build" "$@")
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

work="$(mktemp -d /dev/shm/tick-instructions.XXXXXX)"
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

free_display() {
    for n in $(seq 140 199); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then echo ":$n"; return; fi
    done
    return 1
}

# Prints "ticks instructions" for one build at one size.
count() {
    local size="$1" program="$2" home="$3" display out
    display="$(free_display)"
    out="$work/callgrind.out"
    mkdir -p "$home"
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -br -nocursor >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    rm -f "$out"
    DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" SDL_AUDIODRIVER=dummy \
        timeout -s TERM "$span" valgrind --tool=callgrind --callgrind-out-file="$out" \
        --collect-atstart=no "--toggle-collect=TForm1::Timer1Timer()" \
        "$program" /s --no-sound >/dev/null 2>&1 || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
    # The calls of the scene's tick from the form's, and everything counted. Callgrind names a
    # function in full once, as "(id) name", and by "(id)" alone after that.
    awk '/^c?fn=\(/ {
             id = $0; sub(/^c?fn=\(/, "", id); name = id; sub(/\).*/, "", id)
             if (index(name, ") ") > 0) { sub(/^[0-9]+\) /, "", name); names[id] = name }
             if ($0 ~ /^cfn=/) called = names[id]
         }
         /^calls=/ { if (called ~ /TSaverScene::Timer1Timer\(\)/) { split($1, c, "="); ticks += c[2] }
                     called = "" }
         /^summary:/ { total = $2 }
         END { printf "%.0f %.0f\n", ticks, total }' "$out"
}

printf '%-10s %-12s %8s %14s %16s\n' screen build ticks instructions per_tick
for entry in "${builds[@]}"; do
    name="${entry%%=*}"
    dir="${entry#*=}"
    for size in $sizes; do
        read -r ticks total <<<"$(count "$size" "$dir/bin/ostrelle" "$work/home-$name")"
        per=$(( ticks > 0 ? total / ticks : 0 ))
        printf '%-10s %-12s %8s %14s %16s\n' "$size" "$name" "$ticks" "$total" "$per"
    done
done

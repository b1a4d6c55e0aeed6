#!/usr/bin/env bash
# The pixels the X server updates for the saver per frame, told by the server itself (the
# DAMAGE extension, bench/desktop's damage_watch), beside the pixels of the picture that
# really change per frame (the in-process count of bench/scene's present_bench, which redraws
# each frame whole to compare). Each program runs on a fresh Xvfb of each size with the
# default settings (seven gulls, the clock); the first 3 s are not counted.
#   bench/saver-damage.sh [build dir] [sizes] [span s] [NAME=PROGRAM...]
# Needs libxdamage-dev to build damage_watch.
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
sizes="${2:-800x600 1920x1080 3840x2160}"
span="${3:-10}"
shift $(( $# < 3 ? $# : 3 ))
watch="$build/bench/desktop/damage_watch"
[ -x "$watch" ] || { echo "damage_watch not built in $build (libxdamage-dev)" >&2; exit 1; }
programs=("ostrelle=$build/bin/ostrelle" "$@")
work="$(mktemp -d /dev/shm/saver-damage.XXXXXX)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

free_display() {
    for n in $(seq 140 199); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then echo ":$n"; return; fi
    done
    return 1
}

printf '%-10s %-16s %14s %14s\n' screen program pixels/frame rects/frame
for size in $sizes; do
    for entry in "${programs[@]}"; do
        display="$(free_display)"
        Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -br -nocursor >/dev/null 2>&1 &
        xvfb=$!
        pids=("$xvfb")
        for _ in $(seq 100); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
        mkdir -p "$work/home"
        DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
            SDL_AUDIODRIVER=dummy "${entry#*=}" /s >/dev/null 2>&1 &
        saver=$!
        pids+=("$saver")
        sleep 3
        read -r pixels rects < <(DISPLAY="$display" "$watch" "$span")
        # 20 frames a second.
        printf '%-10s %-16s %14.0f %14.1f\n' "$size" "${entry%%=*}" "$(echo "$pixels / 20" | bc -l)" \
            "$(echo "$rects / 20" | bc -l)"
        kill "$saver" 2>/dev/null || true
        wait "$saver" 2>/dev/null || true
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        pids=()
    done
done

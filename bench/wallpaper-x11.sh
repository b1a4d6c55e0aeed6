#!/usr/bin/env bash
# The scene as the wallpaper in an Xvfb's root window (--wallpaper), side by side in one run with
# the saver itself at the same size:
#   bench/wallpaper-x11.sh [program] [span seconds] [WxH...]   (default 1920x1080)
# For each size: the saver alone; the wallpaper alone (seen); the wallpaper under the
# full-screen saver (only the wallpaper's CPU counts). After a 3 s settle, the CPU time of the
# measured process (all its threads, from schedstat, in nanoseconds) and of the X server over
# the span, as % of one core, and its peak resident size (VmHWM).
set -euo pipefail
program="$(realpath "${1:-$(dirname "$0")/../build/bin/ostrelle}")"
span="${2:-20}"
shift 2 || shift $# || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080)
warmup=3
home="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

nanos() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'
}

printf '| screen | what runs | measured | its CPU | X server CPU | its VmHWM (MB) |\n'
printf '|---|---|---|---|---|---|\n'
for size in "${sizes[@]}"; do
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    pids+=($xvfb)
    read -r -t 10 number <&"$fd"
    exec {fd}>&-
    env=(env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY=":$number" SDL_AUDIODRIVER=dummy)
    start() {
        "${env[@]}" "$program" "$@" >/dev/null 2>&1 &
        pids+=($!)
        echo $!
    }
    measure() { # label, pid, who
        sleep "$warmup"
        local s0 x0 s1 x1 hwm
        s0=$(nanos "$2"); x0=$(nanos "$xvfb")
        sleep "$span"
        s1=$(nanos "$2"); x1=$(nanos "$xvfb")
        hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$2/status")
        awk -v m="$size" -v what="$1" -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v span="$span" \
            -v hwm="$hwm" -v who="$3" 'BEGIN {
            f = 100 / (span * 1e9)
            printf "| %s | %s | %s | %.3f%% | %.2f%% | %.1f |\n", m, what, who, s * f, x * f,
                hwm / 1024 }'
    }
    saver=$(start /s)
    measure "the saver alone" "$saver" saver
    kill "$saver"
    sleep 1
    wallpaper=$(start --wallpaper)
    measure "the wallpaper, seen" "$wallpaper" wallpaper
    saver=$(start /s)
    measure "the wallpaper under the full-screen saver" "$wallpaper" wallpaper
    kill "$saver" "$wallpaper" "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    pids=()
done

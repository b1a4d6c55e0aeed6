#!/usr/bin/env bash
# The running saver's whole-process CPU time: starts it standalone on a private Xvfb screen,
# lets it settle, then reads its user + system time from /proc over a measured span.
#   bench/saver-cpu.sh [program] [screen WxH] [seconds]
# Prints the share of one core and the resident memory at the end.
set -euo pipefail
program="${1:-$(dirname "$0")/../build/bin/ostrelle}"
screen="${2:-800x600}"
seconds="${3:-30}"
warmup=3

display=
for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }

home="$(mktemp -d)"
Xvfb "$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    if [ -n "${saver:-}" ]; then
        kill "$saver" 2>/dev/null || true
        wait "$saver" 2>/dev/null || true
    fi
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 50); do
    DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

# A fresh settings folder: the saver runs with its defaults.
DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" SDL_AUDIODRIVER=dummy \
    "$program" /s >/dev/null 2>&1 &
saver=$!
sleep "$warmup"

ticks() { awk '{ print $14 + $15 }' "/proc/$saver/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
rss_kb=$(awk '/VmRSS/ { print $2 }' "/proc/$saver/status")
awk -v used=$((end - start)) -v hz="$hz" -v s="$seconds" -v rss="$rss_kb" -v scr="$screen" \
    'BEGIN { printf "%s: %.2f%% of one core over %d s, %.1f MB resident\n", scr, 100 * used / hz / s, s, rss / 1024 }'

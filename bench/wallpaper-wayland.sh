#!/usr/bin/env bash
# The scene as the desktop's wallpaper (--wallpaper, a background layer surface) under one
# headless sway (pixman renderer), side by side in one run with the saver itself at the same
# size:
#   bench/wallpaper-wayland.sh [program] [span seconds] [MODE...]   (default 1920x1080)
# For each size, one after another in the same sway: the saver alone; the wallpaper alone
# (seen); the wallpaper under the full-screen saver (only the wallpaper's CPU counts); the
# wallpaper on an output nobody sees: the output is a window of an outer headless sway (wlroots'
# Wayland back end) and the outer sway shows another workspace, so the inner one draws nothing
# there (sway 1.7's headless back end cannot switch an output off). After a 3 s settle, the
# CPU time of the measured process (all its threads, from schedstat, in nanoseconds) and of sway
# over the span, as % of one core, and its peak resident size (VmHWM). sway refuses root, so as
# root everything runs as "nobody" with a private home and runtime folder.
set -euo pipefail
program="$(realpath "${1:-$(dirname "$0")/../build/bin/ostrelle}")"
span="${2:-20}"
shift 2 || shift $# || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080)
warmup=3

as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
root="$(mktemp -d)"
chmod 755 "$root"
runners=()
cleanup() {
    for p in "${runners[@]}" ${sway:-}; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

# CPU time of every thread of a process, in nanoseconds.
nanos() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'
}
own() {
    if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ]; then echo "$1"; else pgrep -n -P "$1" -x "$2"; fi
}

printf '| screen | what runs | measured | its CPU | sway CPU | its VmHWM (MB) |\n'
printf '|---|---|---|---|---|---|\n'
for mode in "${sizes[@]}"; do
    rm -rf "$root/home" "$root/run"
    mkdir -p "$root/home" "$root/run"
    chmod 700 "$root/run"
    [ "$(id -u)" -eq 0 ] && chown nobody: "$root/home" "$root/run"
    printf 'xwayland disable\noutput HEADLESS-1 mode %s\n' "$mode" >"$root/config"
    chmod 644 "$root/config"
    env=(env -i HOME="$root/home" XDG_RUNTIME_DIR="$root/run" PATH=/usr/bin:/bin
         WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 SDL_AUDIODRIVER=dummy
         WAYLAND_DISPLAY=wayland-1)
    "${as[@]}" "${env[@]}" sway -c "$root/config" >"$root/sway.log" 2>&1 &
    sway=$!
    for _ in $(seq 100); do [ -S "$root/run/wayland-1" ] && break; sleep 0.1; done
    swaypid=$(own "$sway" sway)
    ipc=""
    for _ in $(seq 100); do
        ipc=$(find "$root/run" -name 'sway-ipc.*' | head -1)
        [ -n "$ipc" ] && break
        sleep 0.1
    done
    swaymsg() { "${as[@]}" env SWAYSOCK="$ipc" swaymsg "$@" >/dev/null; }

    start() { # name, arguments...: starts the program, prints its pid
        local name=$1
        shift
        "${as[@]}" "${env[@]}" "$program" "$@" >/dev/null 2>&1 &
        runners+=($!)
        sleep 1
        own "$!" ostrelle
    }
    measure() { # label, pid
        sleep "$warmup"
        local s0 c0 s1 c1 hwm
        s0=$(nanos "$2"); c0=$(nanos "$swaypid")
        sleep "$span"
        s1=$(nanos "$2"); c1=$(nanos "$swaypid")
        hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$2/status")
        awk -v m="$mode" -v what="$1" -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v span="$span" \
            -v hwm="$hwm" -v who="$3" 'BEGIN {
            f = 100 / (span * 1e9)
            printf "| %s | %s | %s | %.3f%% | %.2f%% | %.1f |\n", m, what, who, s * f, c * f,
                hwm / 1024 }'
    }

    saver=$(start saver)
    measure "the saver alone" "$saver" saver
    kill "$saver"
    sleep 1

    wallpaper=$(start wallpaper --wallpaper)
    measure "the wallpaper, seen" "$wallpaper" wallpaper

    saver=$(start saver)
    measure "the wallpaper under the full-screen saver" "$wallpaper" wallpaper
    kill "$saver"
    sleep 1

    kill "$wallpaper" 2>/dev/null || true
    sleep 0.5

    # The output hidden: the session's sway as a window of an outer one, which then turns to
    # an empty workspace.
    outer=$swaypid
    outeripc=$ipc
    printf 'xwayland disable\n' >"$root/inner-config"
    chmod 644 "$root/inner-config"
    "${as[@]}" "${env[@]}" WLR_BACKENDS=wayland WLR_WL_OUTPUTS=1 \
        sway -c "$root/inner-config" >"$root/inner-sway.log" 2>&1 &
    inner=$!
    runners+=($inner)
    for _ in $(seq 100); do [ -S "$root/run/wayland-2" ] && break; sleep 0.1; done
    swaypid=$(own "$inner" sway)
    env=("${env[@]/WAYLAND_DISPLAY=wayland-1/WAYLAND_DISPLAY=wayland-2}")
    sleep 1
    wallpaper=$(start wallpaper --wallpaper)
    measure "the wallpaper, seen on a nested sway's output" "$wallpaper" wallpaper
    "${as[@]}" env SWAYSOCK="$outeripc" swaymsg workspace 2 >/dev/null
    measure "the wallpaper on a nested sway's output nobody sees" "$wallpaper" wallpaper
    kill "$wallpaper" 2>/dev/null || true
    kill "$swaypid" "$outer" 2>/dev/null || true
    wait 2>/dev/null || true
    runners=()
    sway=""
done

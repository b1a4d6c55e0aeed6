#!/usr/bin/env bash
# The saver under one headless sway (pixman renderer, as a machine without a GPU has it), drawn
# natively and, where Xwayland is installed, through Xwayland, side by side in one run:
#   bench/saver-wayland.sh [program] [span seconds] [MODE@SCALE...]
# (default 1920x1080@1 3840x2160@2). For each: after a 3 s settle, the CPU time of the
# saver, of sway and (through Xwayland) of Xwayland over the span, as % of one core, and the
# saver's peak resident size (VmHWM). sway refuses root, so as root everything runs as
# "nobody" with a private home and runtime folder.
# SWAY_DEBUG=noscanout makes sway composite every frame as it must on a real screen: on its
# headless back end it otherwise shows a full-screen buffer covering the output as it is
# (direct scan-out), which wlroots' DRM back end cannot do with a shared-memory buffer.
set -euo pipefail
program="$(realpath "${1:-$(dirname "$0")/../build/bin/ostrelle}")"
span="${2:-12}"
shift 2 || shift $# || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080@1 3840x2160@2)
warmup=3
hz=$(getconf CLK_TCK)

as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
root="$(mktemp -d)"
chmod 755 "$root"
cleanup() {
    [ -n "${sway:-}" ] && kill "$sway" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The process called $2 that $1 is or started (runuser starts it; env becomes it). Only
# processes of this run are ever looked at, or signalled.
# Xwayland of this run's sway: wlroots starts it through a double fork, so it is found by the
# runtime folder in its environment.
xwayland_of_run() {
    for p in $(pgrep -x Xwayland); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$root/run" && echo "$p"
    done | tail -1
}
own() {
    if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ]; then echo "$1"; else pgrep -n -P "$1" -x "$2"; fi
}

printf '| screen | scale | how | saver CPU | sway CPU | Xwayland CPU | together | saver VmHWM (MB) |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for size in "${sizes[@]}"; do
    mode="${size%@*}"
    scale="${size#*@}"
    hows=(native)
    command -v Xwayland >/dev/null && hows+=(xwayland)
    for how in "${hows[@]}"; do
        rm -rf "$root/home" "$root/run"
        mkdir -p "$root/home" "$root/run"
        chmod 700 "$root/run"
        [ "$(id -u)" -eq 0 ] && chown nobody: "$root/home" "$root/run"
        {
            if [ "$how" = native ]; then echo "xwayland disable"; else echo "xwayland force"; fi
            echo "output HEADLESS-1 mode $mode scale $scale"
        } >"$root/config"
        chmod 644 "$root/config"
        env=(env -i HOME="$root/home" XDG_RUNTIME_DIR="$root/run" PATH=/usr/bin:/bin
             WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 SDL_AUDIODRIVER=dummy)
        "${as[@]}" "${env[@]}" sway ${SWAY_DEBUG:+-D "$SWAY_DEBUG"} -c "$root/config" >"$root/sway.log" 2>&1 &
        sway=$!
        for _ in $(seq 100); do [ -S "$root/run/wayland-1" ] && break; sleep 0.1; done
        swaypid=$(own "$sway" sway)
        if [ "$how" = native ]; then
            "${as[@]}" "${env[@]}" WAYLAND_DISPLAY=wayland-1 "$program" >/dev/null 2>&1 &
        else
            # Xwayland is started with its display as its first argument.
            display=""
            for _ in $(seq 100); do
                xw=$(xwayland_of_run)
                [ -n "$xw" ] && display=$(tr '\0' '\n' <"/proc/$xw/cmdline" | grep -m1 '^:[0-9]')
                [ -n "$display" ] && break
                sleep 0.1
            done
            "${as[@]}" "${env[@]}" DISPLAY="$display" "$program" >/dev/null 2>&1 &
        fi
        runner=$!
        sleep 1
        saver=$(own "$runner" ostrelle)
        sleep "$warmup"
        xw=$(xwayland_of_run)
        s0=$(ticks "$saver"); c0=$(ticks "$swaypid"); x0=0; [ -n "$xw" ] && x0=$(ticks "$xw")
        sleep "$span"
        s1=$(ticks "$saver"); c1=$(ticks "$swaypid"); x1=0; [ -n "$xw" ] && x1=$(ticks "$xw")
        hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$saver/status")
        kill "$saver" 2>/dev/null || true
        wait "$runner" 2>/dev/null || true
        kill "$swaypid" 2>/dev/null || true
        wait "$sway" 2>/dev/null || true
        sway=""
        awk -v m="$mode" -v sc="$scale" -v how="$how" -v s=$((s1 - s0)) -v c=$((c1 - c0)) \
            -v x=$((x1 - x0)) -v xw="$xw" -v hz="$hz" -v span="$span" -v hwm="$hwm" 'BEGIN {
            f = 100 / hz / span
            printf "| %s | %s | %s | %.2f%% | %.2f%% | %s | %.2f%% | %.1f |\n", m, sc, how, s * f,
                c * f, (xw == "" ? "—" : sprintf("%.2f%%", x * f)), (s + c + x) * f, hwm / 1024 }'
    done
done

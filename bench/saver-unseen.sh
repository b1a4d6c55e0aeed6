#!/usr/bin/env bash
# The saver's CPU while it can be seen and while it cannot, beside an XScreenSaver hack (which
# keeps drawing), side by side in one run:
#   bench/saver-unseen.sh [build dir] [span seconds] [hack]
# X11 (Xvfb 1280x720): standalone, visible, then covered by an override-redirect window; in a
# daemon's window, visible, then unmapped. Wayland (headless sway 1024x768, pixman): visible,
# then on a workspace not shown (swaymsg workspace 2); the hack through Xwayland. For each
# state, after a settle, the process's CPU over the span as % of one core; then, for Ostrelle,
# the time from showing it again to its next picture (X11: RECORD is not used here, so the
# X server's CPU stands for the pictures; Wayland: the next commit in its WAYLAND_DEBUG log).
# sway refuses root: as root the Wayland part runs as "nobody".
set -euo pipefail
build="$(realpath "${1:-$(dirname "$0")/../build}")"
span="${2:-10}"
hack="${3:-/usr/libexec/xscreensaver/xflame}"
settle=2
program="$build/bin/ostrelle"
cover="$build/bench/desktop/x_cover"
[ -x "$cover" ] || { echo "x_cover not built in $build (-DOSTRELLE_BUILD_BENCH=ON)" >&2; exit 1; }
hz=$(getconf CLK_TCK)
work="$(mktemp -d)"
chmod 755 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# CPU of process $1 over the span, as % of one core.
cpu() {
    local a b
    a=$(ticks "$1"); sleep "$span"; b=$(ticks "$1")
    awk -v t=$((b - a)) -v hz="$hz" -v s="$span" 'BEGIN { printf "%.2f%%", 100 * t / hz / s }'
}
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }

printf '| server | program | state | CPU (one core) |\n|---|---|---|---|\n'

# ---- X11 ----
display=
for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
coproc COVER { DISPLAY="$display" "$cover"; }
pids+=("$COVER_PID")
ask() { echo "$1" >&"${COVER[1]}"; read -r answer <&"${COVER[0]}"; echo "$answer"; }

x11_run() { # name, then the command
    local name="$1"; shift
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" SDL_AUDIODRIVER=dummy \
        DISPLAY="$display" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$settle"
    echo "$pid"
}
for who in ostrelle hack; do
    if [ "$who" = ostrelle ]; then cmd=("$program" /s); else cmd=("$hack" -root -delay 50000); fi
    [ -x "${cmd[0]}" ] || continue
    pid=$(x11_run "$who" "${cmd[@]}")
    row X11 "$(basename "${cmd[0]}")" visible "$(cpu "$pid")"
    ask cover >/dev/null
    sleep 1
    row X11 "$(basename "${cmd[0]}")" "covered (override-redirect)" "$(cpu "$pid")"
    ask uncover >/dev/null
    kill "$pid"; wait "$pid" 2>/dev/null || true

    window=$(ask window)
    if [ "$who" = ostrelle ]; then
        pid=$(x11_run "$who" env XSCREENSAVER_WINDOW="$window" "$program" -root)
    else
        pid=$(x11_run "$who" "$hack" -window-id "$window" -delay 50000)
    fi
    row X11 "$(basename "${cmd[0]}")" "daemon window, visible" "$(cpu "$pid")"
    ask "unmap $window" >/dev/null
    sleep 1
    row X11 "$(basename "${cmd[0]}")" "daemon window, unmapped" "$(cpu "$pid")"
    kill "$pid"; wait "$pid" 2>/dev/null || true
done

# ---- Wayland ----
command -v sway >/dev/null || { echo "(no sway: the Wayland rows are left out)"; exit 0; }
as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
mkdir -p "$work/wl/home" "$work/wl/run"
chmod 700 "$work/wl/run"
[ "$(id -u)" -eq 0 ] && chown nobody: "$work/wl/home" "$work/wl/run"
printf 'xwayland force\noutput HEADLESS-1 mode 1024x768\n' >"$work/wl/config"
chmod 644 "$work/wl/config"
env=(env -i HOME="$work/wl/home" XDG_RUNTIME_DIR="$work/wl/run" PATH=/usr/bin:/bin
     WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 SDL_AUDIODRIVER=dummy)
"${as[@]}" "${env[@]}" sway -D noscanout -c "$work/wl/config" >"$work/wl/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/wl/run/wayland-1" ] && break; sleep 0.1; done
msg() { "${as[@]}" "${env[@]}" SWAYSOCK="$(ls "$work"/wl/run/sway-ipc.*.sock)" swaymsg "$@" >/dev/null; }
own() { if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ]; then echo "$1"; else pgrep -n -P "$1" -x "$2"; fi; }

for who in ostrelle hack; do
    log="$work/wl/$who.log"
    if [ "$who" = ostrelle ]; then
        "${as[@]}" "${env[@]}" WAYLAND_DISPLAY=wayland-1 WAYLAND_DEBUG=client "$program" 2>"$log" &
        name=ostrelle
    else
        [ -x "$hack" ] || continue
        # Xwayland of this run's sway, found by the runtime folder in its environment; it is
        # started with its display as its first argument.
        xdisplay=""
        for _ in $(seq 100); do
            for p in $(pgrep -x Xwayland || true); do
                if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$work/wl/run"; then
                    xdisplay=$(tr '\0' '\n' <"/proc/$p/cmdline" | grep -m1 '^:[0-9]' || true)
                fi
            done
            [ -n "$xdisplay" ] && break
            sleep 0.1
        done
        "${as[@]}" "${env[@]}" WAYLAND_DISPLAY=wayland-1 DISPLAY="$xdisplay" "$hack" -delay 50000 >/dev/null 2>&1 &
        name="$(basename "$hack")"
    fi
    runner=$!
    sleep 1
    pid=$(own "$runner" "$name")
    [ -n "$pid" ] || { echo "($name did not start on Wayland)"; continue; }
    [ "$who" = hack ] && msg "[pid=$pid] fullscreen enable" || true
    sleep "$settle"
    row Wayland "$name" visible "$(cpu "$pid")"
    msg workspace 2
    sleep 1
    row Wayland "$name" "workspace not shown" "$(cpu "$pid")"
    if [ "$who" = ostrelle ]; then
        before=$(grep -c '\.commit()' "$log" || true)
        t0=$(date +%s%N)
        msg workspace 1
        while [ "$(grep -c '\.commit()' "$log" || true)" -le "$before" ]; do sleep 0.002; done
        t1=$(date +%s%N)
        row Wayland "$name" "shown again: next commit after" "$(( (t1 - t0) / 1000000 )) ms"
    else
        msg workspace 1
    fi
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
done

#!/usr/bin/env bash
# The saver's CPU while it can be seen and while it cannot, beside an XScreenSaver hack (which
# keeps drawing), side by side in one run:
#   bench/saver-unseen.sh [build dir] [span seconds] [hack]
# X11 (Xvfb 1280x720): standalone, visible, then covered by an override-redirect window; in a
# daemon's window, visible, then unmapped. Wayland (sway 1024x768, pixman, its output a window
# of an outer headless sway): visible, on a workspace not shown (swaymsg workspace 2), the
# output off (swayidle's dpms off; the outer sway stops its frames), covered by a full-screen
# client that insists on the full screen (tests/wayland's cover_client, where built); the hack
# through Xwayland. For each state, after a settle, the process's CPU time (all threads, from
# schedstat) over the span as % of one core; then, for Ostrelle, the time from showing it
# again to its next picture (X11: RECORD is not used here, so the X server's CPU stands for the
# pictures; Wayland: the next commit in its WAYLAND_DEBUG log), and when covered, how it ended.
# sway refuses root: as root the Wayland part runs as "nobody".
set -euo pipefail
build="$(realpath "${1:-$(dirname "$0")/../build}")"
span="${2:-10}"
hack="${3:-/usr/libexec/xscreensaver/xflame}"
settle=2
program="$build/bin/ostrelle"
cover="$build/bench/desktop/x_cover"
[ -x "$cover" ] || { echo "x_cover not built in $build (-DOSTRELLE_BUILD_BENCH=ON)" >&2; exit 1; }
work="$(mktemp -d)"
chmod 755 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Nanoseconds on a CPU, all threads of process $1 (schedstat's first field).
runtime() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { print t + 0 }'; }
# CPU of process $1 over the span, as % of one core.
cpu() {
    local a b
    a=$(runtime "$1"); sleep "$span"; b=$(runtime "$1")
    awk -v t=$((b - a)) -v s="$span" 'BEGIN { printf "%.2f%%", 100 * t / 1e9 / s }'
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
# Ostrelle as a user first gets it (the sea sound on, here into SDL's dummy device, whose
# thread takes the decoded sound as a real one would), and silent.
label() { case "$1" in hack) basename "$hack" ;; silent) echo "ostrelle --no-sound" ;; *) echo ostrelle ;; esac; }
for who in ostrelle silent hack; do
    case "$who" in
        ostrelle) cmd=("$program" /s) ;;
        silent) cmd=("$program" /s --no-sound) ;;
        *) cmd=("$hack" -root -delay 50000) ;;
    esac
    [ -x "${cmd[0]}" ] || continue
    pid=$(x11_run "$who" "${cmd[@]}")
    row X11 "$(label "$who")" visible "$(cpu "$pid")"
    ask cover >/dev/null
    sleep 1
    row X11 "$(label "$who")" "covered (override-redirect)" "$(cpu "$pid")"
    ask uncover >/dev/null
    kill "$pid"; wait "$pid" 2>/dev/null || true
    # In a daemon's window the sound needs --sound: the silent run would repeat these rows.
    [ "$who" = silent ] && continue

    window=$(ask window)
    if [ "$who" = ostrelle ]; then
        pid=$(x11_run "$who" env XSCREENSAVER_WINDOW="$window" "$program" -root)
    else
        pid=$(x11_run "$who" "$hack" -window-id "$window" -delay 50000)
    fi
    row X11 "$(label "$who")" "daemon window, visible" "$(cpu "$pid")"
    ask "unmap $window" >/dev/null
    sleep 1
    row X11 "$(label "$who")" "daemon window, unmapped" "$(cpu "$pid")"
    kill "$pid"; wait "$pid" 2>/dev/null || true
done

# ---- Wayland ----
command -v sway >/dev/null || { echo "(no sway: the Wayland rows are left out)"; exit 0; }
as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
mkdir -p "$work/wl/home" "$work/wl/run"
chmod 700 "$work/wl/run"
[ "$(id -u)" -eq 0 ] && chown nobody: "$work/wl/home" "$work/wl/run"
# The measured sway runs on an outer one, its output a borderless window there: sway 1.7 cannot
# power off a virtual output (`dpms off` fails to commit on its headless, Wayland and X11 back
# ends), so an output is powered off as swayidle does and, as a monitor that is off, made to
# present no frames: the outer sway shows an empty workspace in place of its window.
printf 'xwayland disable\ndefault_border none\noutput HEADLESS-1 mode 1024x768\n' >"$work/wl/outer"
printf 'xwayland force\n' >"$work/wl/config"
chmod 644 "$work/wl/outer" "$work/wl/config"
env=(env -i HOME="$work/wl/home" XDG_RUNTIME_DIR="$work/wl/run" PATH=/usr/bin:/bin
     WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 SDL_AUDIODRIVER=dummy)
"${as[@]}" "${env[@]}" WLR_BACKENDS=headless sway -c "$work/wl/outer" >"$work/wl/outer.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/wl/run/wayland-1" ] && break; sleep 0.1; done
outer_sock=$(ls "$work"/wl/run/sway-ipc.*.sock)
"${as[@]}" "${env[@]}" WLR_BACKENDS=wayland WAYLAND_DISPLAY=wayland-1 \
    sway -D noscanout -c "$work/wl/config" >"$work/wl/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/wl/run/wayland-2" ] && break; sleep 0.1; done
sleep 0.5
sock=$(ls "$work"/wl/run/sway-ipc.*.sock | grep -vx "$outer_sock")
env+=(WAYLAND_DISPLAY=wayland-2)
msg() { "${as[@]}" "${env[@]}" SWAYSOCK="$sock" swaymsg "$@" >/dev/null; }
power() { # on|off
    "${as[@]}" "${env[@]}" SWAYSOCK="$outer_sock" swaymsg workspace "$([ "$1" = on ] && echo 1 || echo 2)" >/dev/null
    msg output '*' dpms "$1"
}
own() { if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ]; then echo "$1"; else pgrep -n -P "$1" -x "$2"; fi; }
commits() { grep -c '\.commit()' "$1" 2>/dev/null || true; }
# Milliseconds from now until the log holds more commits than $2.
next_commit() {
    local t0 t1
    t0=$(date +%s%N)
    while [ "$(commits "$1")" -le "$2" ]; do sleep 0.002; done
    t1=$(date +%s%N)
    echo "$(( (t1 - t0) / 1000000 )) ms"
}
cover_client="$build/tests/wayland/cover_client"

for who in ostrelle silent hack; do
    log="$work/wl/$who.log"
    if [ "$who" != hack ]; then
        quiet=()
        [ "$who" = silent ] && quiet=(--no-sound)
        "${as[@]}" "${env[@]}" WAYLAND_DEBUG=client "$program" "${quiet[@]}" 2>"$log" &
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
        "${as[@]}" "${env[@]}" DISPLAY="$xdisplay" "$hack" -delay 50000 >/dev/null 2>&1 &
        name="$(basename "$hack")"
    fi
    runner=$!
    sleep 1
    pid=$(own "$runner" "$name")
    [ -n "$pid" ] || { echo "($name did not start on Wayland)"; continue; }
    [ "$who" = hack ] && msg "[pid=$pid] fullscreen enable" || true
    sleep "$settle"
    row Wayland "$(label "$who")" visible "$(cpu "$pid")"

    msg workspace 2
    sleep 1
    row Wayland "$(label "$who")" "workspace not shown" "$(cpu "$pid")"
    before=$(commits "$log")
    msg workspace 1
    [ "$who" != hack ] && row Wayland "$(label "$who")" "shown again: next commit after" "$(next_commit "$log" "$before")"

    power off
    sleep 1
    row Wayland "$(label "$who")" "output off (dpms off)" "$(cpu "$pid")"
    before=$(commits "$log")
    power on
    [ "$who" != hack ] && row Wayland "$(label "$who")" "output on again: next commit after" "$(next_commit "$log" "$before")"

    # A full-screen client that insists on the full screen: the saver asks it back once, then
    # leaves it and ends after its full-screen watch's 3 s; its CPU over the 2 s before that.
    if [ -x "$cover_client" ]; then
        sleep 1
        "${as[@]}" "${env[@]}" "$cover_client" --insist >"$work/wl/cover-$who.log" 2>&1 &
        cover=$!
        t0=$(date +%s%N)
        sleep 0.5
        if [ "$who" != hack ]; then
            row Wayland "$(label "$who")" "covered by a full-screen client (2 s)" "$(span=2 cpu "$pid")"
            for _ in $(seq 1000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
            t1=$(date +%s%N)
            status=0
            if kill -0 "$pid" 2>/dev/null; then status="none (still running)"; else wait "$runner" || status=$?; fi
            row Wayland "$(label "$who")" "covered: ended, with $status, after" "$(( (t1 - t0) / 1000000 )) ms"
        else
            row Wayland "$(label "$who")" "covered by a full-screen client" "$(cpu "$pid")"
        fi
        kill "$(own "$cover" cover_client)" 2>/dev/null || true
        wait "$cover" 2>/dev/null || true
    fi
    kill "$pid" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
done

#!/usr/bin/env bash
# How fast the saver ends when told to, side by side in one run for each program given:
#   bench/saver-end.sh [build dir] [runs] [NAME=PATH...]
# (default: the build's own ostrelle; give another build as NAME=PATH to compare). For each,
# saver_end (bench/desktop) measures the time from SIGTERM to the process's end, median and
# largest over the runs, after a 1.5 s settle in which it draws:
#   - X11: full screen on its own window on an Xvfb;
#   - X11, in a daemon's window: in a window of saver_end's own (XSCREENSAVER_WINDOW), which
#     is unmapped just before the signal, as XScreenSaver and xsecurelock do on a key;
#   - Wayland: full screen under a headless sway (run as "nobody" when root, as sway wants).
# The sound is off (a private settings folder says so): closing the audio device is
# measured apart.
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
runs="${2:-10}"
shift $(( $# < 2 ? $# : 2 ))
settle=1500
runner="$build/bench/desktop/saver_end"
[ -x "$runner" ] || runner="$build/bin/saver_end"
[ -x "$runner" ] || { echo "saver_end not built in $build (-DOSTRELLE_BUILD_BENCH=ON)" >&2; exit 1; }
runner="$(realpath "$runner")"
programs=("ostrelle=$(realpath "$build/bin/ostrelle")" "$@")

work="$(mktemp -d)"
chmod 755 "$work"
xvfb=
sway=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "$sway" ] && kill "$sway" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

as=()
[ "$(id -u)" -eq 0 ] && as=(runuser -u nobody --)
mkdir -p "$work/home/.config/ostrelle" "$work/run"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]\n%s\n' \
    '"NumSeaGull"=dword:00000007
"GammaCycle"=dword:00000000
"SetGamma"=dword:00000032
"ColorClock"=dword:000080ff
"ShowClock"=dword:00000001
"PlaySound"=dword:00000000' >"$work/home/.config/ostrelle/user.reg"
chmod 700 "$work/run"
[ "$(id -u)" -eq 0 ] && chown -R nobody: "$work/home" "$work/run"
env=(env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
     PATH=/usr/bin:/bin SDL_AUDIODRIVER=dummy)

for n in $(seq 140 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp -br -nocursor >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

printf 'output HEADLESS-1 mode 1280x720\nxwayland disable\n' >"$work/sway.config"
chmod 644 "$work/sway.config"
"${as[@]}" "${env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
sway=$!
for _ in $(seq 100); do [ -S "$work/run/wayland-1" ] && break; sleep 0.1; done

printf '| program | X11, own window | X11, daemon window unmapped first | Wayland |\n'
printf '|---|---|---|---|\n'
for entry in "${programs[@]}"; do
    name="${entry%%=*}"
    program="${entry#*=}"
    standalone=$("${env[@]}" DISPLAY="$display" "$runner" "$settle" "$runs" -- "$program" /s)
    window=$("${env[@]}" DISPLAY="$display" "$runner" --window "$settle" "$runs" -- "$program" -root)
    wayland="—"
    [ -S "$work/run/wayland-1" ] &&
        wayland=$("${as[@]}" "${env[@]}" WAYLAND_DISPLAY=wayland-1 "$runner" "$settle" "$runs" -- \
            "$program")
    cell() { awk '{ printf "%s ms (max %s)", $1, $2 }' <<<"$1"; }
    printf '| %s | %s | %s | %s |\n' "$name" "$(cell "$standalone")" "$(cell "$window")" \
        "$( [ "$wayland" = "—" ] && echo "—" || cell "$wayland")"
done

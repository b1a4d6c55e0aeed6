#!/usr/bin/env bash
# How fast the saver ends when told to, side by side in one run for each program given:
#   bench/saver-end.sh [build dir] [runs] [NAME=PATH...]
# (default: the build's own ostrelle; give another build as NAME=PATH to compare). For each,
# saver_end (bench/desktop) measures the time from SIGTERM to the process's end, median and
# largest over the runs, after a 1.5 s settle in which it draws:
#   - X11: full screen on its own window on an Xvfb;
#   - X11, in a daemon's window: in a window of saver_end's own (XSCREENSAVER_WINDOW), which
#     is unmapped just before the signal, as XScreenSaver and xsecurelock do on a key;
#   - Wayland: full screen under a headless sway.
# Each once with the sound off (a private settings folder says so) and once with it on
# (--sound): through SDL's PulseAudio driver to a PipeWire of the bench's own (pipewire,
# wireplumber and pipewire-pulse, with a null sink its timer drives), as on a Debian 12
# desktop; where those are not installed, SDL's dummy driver, which the table's note names.
# The sound-on runs are checked to have reached the sink. Everything runs as "nobody" when
# root (sway refuses root; PulseAudio clients refuse a server of another user).
# LOAD=N keeps N busy processes ("yes") running for the whole bench: the end on a loaded
# machine.
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
runs="${2:-10}"
shift $(( $# < 2 ? $# : 2 ))
settle=1500
load="${LOAD:-0}"
runner="$build/bench/desktop/saver_end"
[ -x "$runner" ] || runner="$build/bin/saver_end"
[ -x "$runner" ] || { echo "saver_end not built in $build (-DOSTRELLE_BUILD_BENCH=ON)" >&2; exit 1; }
runner="$(realpath "$runner")"
programs=("ostrelle=$(realpath "$build/bin/ostrelle")" "$@")

work="$(mktemp -d)"
chmod 755 "$work"
xvfb=
sway=
busy=()
cleanup() {
    [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "$sway" ] && kill "$sway" 2>/dev/null || true
    # The session's script ends with its helpers, and dbus-run-session then ends its bus.
    for helper in pipewire-pulse wireplumber pipewire; do
        [ -s "$work/audio/$helper.pid" ] && kill "$(cat "$work/audio/$helper.pid")" 2>/dev/null || true
    done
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
base=(env -i HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
      PATH=/usr/bin:/bin)
env=("${base[@]}" SDL_AUDIODRIVER=dummy)

# The audio session: PipeWire with a null sink, its session manager (which links a stream
# to the sink; it needs a session bus) and its PulseAudio server.
driver=dummy
if command -v pipewire >/dev/null && command -v wireplumber >/dev/null &&
    command -v pipewire-pulse >/dev/null && command -v dbus-run-session >/dev/null &&
    command -v pw-cli >/dev/null; then
    mkdir -p "$work/home/.config/pipewire/pipewire.conf.d" "$work/audio"
    cat >"$work/home/.config/pipewire/pipewire.conf.d/bench-sink.conf" <<'CONF'
context.objects = [
    { factory = adapter
        args = {
            factory.name   = support.null-audio-sink
            node.name      = "bench-sink"
            media.class    = "Audio/Sink"
            object.linger  = true
            audio.position = [ FL FR ]
        }
    }
]
CONF
    cat >"$work/audio/session.sh" <<SCRIPT
cd "$work/audio"
pipewire >pipewire.log 2>&1 & echo \$! >pipewire.pid
i=0
while [ ! -S "$work/run/pipewire-0" ] && [ \$i -lt 200 ]; do sleep 0.05; i=\$((i + 1)); done
wireplumber >wireplumber.log 2>&1 & echo \$! >wireplumber.pid
pipewire-pulse >pipewire-pulse.log 2>&1 & echo \$! >pipewire-pulse.pid
wait
SCRIPT
    [ "$(id -u)" -eq 0 ] && chown -R nobody: "$work/home" "$work/audio"
fi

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

nodes() { "${as[@]}" env XDG_RUNTIME_DIR="$work/run" pw-cli ls Node 2>/dev/null; }
if [ -e "$work/audio/session.sh" ]; then
    "${as[@]}" "${base[@]}" dbus-run-session -- sh "$work/audio/session.sh" >"$work/audio.log" 2>&1 &
    for _ in $(seq 100); do
        [ -S "$work/run/pulse/native" ] && nodes | grep -q 'node.name = "bench-sink"' && break
        sleep 0.1
    done
    [ -S "$work/run/pulse/native" ] && driver=pulseaudio
fi
sound=("${base[@]}" SDL_AUDIODRIVER="$driver")

# Runs the saver_end given with the sound on; with PipeWire, also counts the saver's streams
# that reached it (one a run), polled while it runs.
heard=0
with_sound() {
    if [ "$driver" != pulseaudio ]; then
        "$@"
        return
    fi
    : >"$work/streams"
    (while :; do
        nodes | awk '/object.serial/ { serial = $3 } /application.name = "ostrelle"/ { print serial }'
        sleep 0.2
    done >>"$work/streams") &
    local watch=$!
    "$@"
    kill "$watch" 2>/dev/null
    wait "$watch" 2>/dev/null || true
    heard=$(sort -u "$work/streams" | wc -l)
}

for _ in $(seq "$load"); do
    yes >/dev/null &
    busy+=($!)
done

printf '| program | sound | X11, own window | X11, daemon window unmapped first | Wayland |\n'
printf '|---|---|---|---|---|\n'
cell() { awk '{ printf "%s ms (max %s)", $1, $2 }' <<<"$1"; }
short=()
for entry in "${programs[@]}"; do
    name="${entry%%=*}"
    program="${entry#*=}"
    for on in off on; do
        run=("${env[@]}")
        extra=()
        if [ "$on" = on ]; then
            run=("${sound[@]}")
            extra=(--sound)
        fi
        cells=()
        for kind in own window wayland; do
            case $kind in
            own) measure=("${as[@]}" "${run[@]}" DISPLAY="$display" "$runner" "$settle" "$runs" --
                          "$program" /s "${extra[@]}") ;;
            window) measure=("${as[@]}" "${run[@]}" DISPLAY="$display" "$runner" --window "$settle"
                             "$runs" -- "$program" -root "${extra[@]}") ;;
            wayland)
                if [ ! -S "$work/run/wayland-1" ]; then
                    cells+=("—")
                    continue
                fi
                measure=("${as[@]}" "${run[@]}" WAYLAND_DISPLAY=wayland-1 "$runner" "$settle" "$runs"
                         -- "$program" "${extra[@]}") ;;
            esac
            if [ "$on" = on ]; then
                with_sound "${measure[@]}" >"$work/result"
                [ "$driver" = pulseaudio ] && [ "$heard" -lt "$runs" ] &&
                    short+=("$name, $kind: the sound reached the sink in $heard of $runs runs")
            else
                "${measure[@]}" >"$work/result"
            fi
            cells+=("$(cell "$(cat "$work/result")")")
        done
        printf '| %s | %s | %s | %s | %s |\n' "$name" "$on" "${cells[@]}"
    done
done
printf '\nSound through SDL'"'"'s %s driver' "$driver"
[ "$driver" = pulseaudio ] && printf ' (pipewire-pulse, a null sink)'
printf '; %d busy processes beside.\n' "$load"
for line in "${short[@]}"; do printf 'Warning: %s.\n' "$line"; done

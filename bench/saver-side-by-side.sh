#!/usr/bin/env bash
# Ostrelle beside some of the desktop's own savers, in one run, on the same virtual screens:
# for each program a fresh Xvfb of the given size, then saver_run (bench/desktop) measures
# the time from exec to the first frame on screen, the CPU of the saver and of the X server
# over a span after a 3 s settle, the saver's peak resident size (VmHWM) and the time from
# SIGTERM to the process gone.
#   bench/saver-side-by-side.sh [build dir] [sizes] [rounds] [span s] [programs...]
# sizes: "800x600 1920x1080 3840x2160" by default; with several rounds the medians are
# printed too. Extra programs (another Ostrelle build, say) are compared as "NAME=PATH [ARGS]".
# Ostrelle runs with its default settings (sound on, SDL's dummy audio device; once more with
# --no-sound, for the end's figure without the sound), stored by one
# unmeasured start first, as on a desktop where it ran before: each program keeps its own
# settings folder for the whole run. The XScreenSaver hacks run with -root -delay 50000
# (20 frames a second, as Ostrelle); SIDE_BY_SIDE_HACKS="deco" picks which hacks run.
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
sizes="${2:-800x600 1920x1080 3840x2160}"
rounds="${3:-1}"
span="${4:-12}"
shift $(( $# < 4 ? $# : 4 ))
settle=3
hacks=/usr/libexec/xscreensaver
runner="$build/bin/saver_run"
[ -x "$runner" ] || runner="$build/bench/desktop/saver_run"
[ -x "$runner" ] || { echo "saver_run not built in $build (-DOSTRELLE_BUILD_BENCH=ON)" >&2; exit 1; }

programs=("ostrelle=$build/bin/ostrelle" "ostrelle-silent=$build/bin/ostrelle --no-sound" "$@")
# deco is the plainest hack: its first frame is about what any start costs.
for hack in ${SIDE_BY_SIDE_HACKS-deco fluidballs cwaves xflame}; do
    [ -x "$hacks/$hack" ] && programs+=("$hack=$hacks/$hack")
done

work="$(mktemp -d /dev/shm/saver-bench.XXXXXX)"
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

# One program on one fresh screen, with its own settings folder; prints saver_run's line.
# The program comes as one word of its path and its extra arguments.
measure() {
    local size="$1" command="$2" home="$3" settle="${4:-$settle}" span="${5:-$span}" display
    local words
    read -r -a words <<<"$command"
    local path="${words[0]}"
    display="$(free_display)"
    rm -rf "$work/fb" && mkdir -p "$work/fb" "$home"
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp -br -nocursor -fbdir "$work/fb" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    local args=("$path")
    case "$path" in "$hacks"/*) args+=(-root -delay 50000) ;; *) args+=(/s) ;; esac
    args+=("${words[@]:1}")
    DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" SDL_AUDIODRIVER=dummy \
        "$runner" "$work/fb/Xvfb_screen0" "$xvfb" "$settle" "$span" -- "${args[@]}" 2>"$work/err" ||
        { echo "failed: $(cat "$work/err")"; }
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
}

# The first start of each program stores its settings; it is not measured.
for index in "${!programs[@]}"; do
    measure "${sizes%% *}" "${programs[$index]#*=}" "$work/home-$index" 0 0.2 >/dev/null
done

results="$work/results"
: >"$results"
printf '%-10s %-22s %10s %10s %10s %10s %10s %10s\n' screen program first_ms saver_cpu x_cpu hwm_mb rss_mb end_ms
for round in $(seq "$rounds"); do
    for size in $sizes; do
        for index in "${!programs[@]}"; do
            entry="${programs[$index]}"
            line="$(measure "$size" "${entry#*=}" "$work/home-$index")"
            printf '%-10s %-22s %s\n' "$size" "${entry%%=*}" "$line" | awk '{ printf "%-10s %-22s %10s %10s %10s %10s %10s %10s\n", $1, $2, $3, $4, $5, $6, $7, $8 }'
            [[ "$line" == failed* ]] || echo "$size ${entry%%=*} $line" >>"$results"
        done
    done
done

if [ "$rounds" -gt 1 ]; then
    echo
    echo "medians of $rounds rounds:"
    for size in $sizes; do
        for entry in "${programs[@]}"; do
            name="${entry%%=*}"
            row="$size $name"
            for column in 3 4 5 6 7 8; do
                value="$(awk -v s="$size" -v n="$name" -v c="$column" '$1 == s && $2 == n { print $c }' "$results" |
                    sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')"
                row="$row ${value:--}"
            done
            echo "$row" | awk '{ printf "%-10s %-22s %10s %10s %10s %10s %10s %10s\n", $1, $2, $3, $4, $5, $6, $7, $8 }'
        done
    done
fi

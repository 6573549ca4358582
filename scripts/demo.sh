#!/usr/bin/env bash
# The main job, end to end on this machine: sets up and builds the programs it runs (release
# build, output in build/bin/; tests, benchmarks and the rest of the suite are left to
# `cmake --build --preset default` and scripts/test.sh), then starts
#   - the controller-board simulator on TCP 127.0.0.1:60177,
#   - the telemetry player sending a synthetic drive as F1 2020 (running as F1_2020.exe),
#   - the control program: its window (rigCTL) when a display is present (DISPLAY or
#     WAYLAND_DISPLAY), else its console front end (rigCTL-console),
# with the settings of scripts/demo-settings.txt in a throw-away folder (your own
# ~/.config/Norvak/ORMIX is not touched). The console prints every status change until the rows
# reach "Data send: OK", then its actuator gauge every second (one bar per actuator: + centre,
# p park, # target); the window shows the rows on its status tab and its actuator view moves
# with the drive. Every two seconds a line shows how many actuator frames the simulator has
# decoded and the latest position of each axis; at the end a line gives each axis's lowest and
# highest position. Ctrl-C stops everything cleanly.
#
# Options (environment): DEMO_SECONDS=N stops by itself after N seconds (0 = run until Ctrl-C);
# DEMO_SKIP_BUILD=1 uses the existing build; DEMO_BUILD_DIR=DIR takes the programs from DIR/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    display=1
fi

if [ "${DEMO_SKIP_BUILD:-0}" != 1 ]; then
    bash scripts/setup.sh
    cmake --preset default >/dev/null
    # Only what the demo runs: the console front end (and the window where there is a display)
    # with the engine, the F1 adapter, the simulators and the settings and remote tools.
    targets=(rigCTL-console addon_f1 board_sim telemetry_player rig-settings remote_client)
    [ "$display" = 1 ] && targets+=(rigCTL)
    cmake --build --preset default --target "${targets[@]}"
fi
bin="$(realpath "${DEMO_BUILD_DIR:-build}")/bin"
for tool in board_sim telemetry_player rigCTL-console rig-settings; do
    if [ ! -x "$bin/$tool" ]; then
        echo "demo: $bin/$tool was not built" >&2
        exit 1
    fi
done

demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/rig-demo.XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # How far each axis moved over the whole demo.
    if [ -s "$demo_dir/frames.jsonl" ]; then
        sed -n 's/.*"axis":\([0-9]*\),.*"position":\([0-9]*\).*/\1 \2/p' "$demo_dir/frames.jsonl" |
            awk '{ if (!($1 in lo) || $2 < lo[$1]) lo[$1] = $2; if (!($1 in hi) || $2 > hi[$1]) hi[$1] = $2 }
                 END { printf "   board_sim: axis:lowest..highest position over the demo";
                       for (a = 1; a <= 8; a++) if (a in lo) printf " %d:%d..%d", a, lo[a], hi[a];
                       printf "\n" }'
    fi
    rm -rf "$demo_dir"
}
trap cleanup EXIT

# Settings from scripts/demo-settings.txt, written as a user would with rig-settings: TCP to the
# controller board at 127.0.0.1:60177 (the default address and port) without the network
# search, and motion strengths that make the drive plain to see on the axis positions.
settings_dir="$demo_dir/config/Norvak/ORMIX"
mkdir -p "$settings_dir"
grep -v -e '^#' -e '^[[:space:]]*$' scripts/demo-settings.txt | while read -r assignment; do
    "$bin/rig-settings" --folder "$settings_dir" set "$assignment" >/dev/null
done

echo "== board simulator on 127.0.0.1:60177 (frames decoded into $demo_dir/frames.jsonl)"
"$bin/board_sim" --tcp --host 127.0.0.1 --port 60177 --out "$demo_dir/frames.jsonl" \
    >"$demo_dir/board_sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    grep -q '^tcp ' "$demo_dir/board_sim.log" 2>/dev/null && break
    if ! kill -0 "${pids[0]}" 2>/dev/null; then
        echo "demo: the board simulator did not start:" >&2
        cat "$demo_dir/board_sim.log" >&2
        exit 1
    fi
    sleep 0.1
done

echo "== telemetry player: synthetic drive as F1 2020 (process F1_2020.exe, UDP 127.0.0.1:20777)"
"$bin/telemetry_player" --process-name F1_2020.exe f1 >"$demo_dir/player.log" 2>&1 &
pids+=($!)

# What the board receives: frame count and the latest position per axis, every two seconds.
(
    while sleep 2; do
        [ -s "$demo_dir/frames.jsonl" ] || continue
        n=$(wc -l <"$demo_dir/frames.jsonl")
        positions=$(tail -n 64 "$demo_dir/frames.jsonl" |
            sed -n 's/.*"axis":\([0-9]*\),.*"position":\([0-9]*\).*/\1 \2/p' |
            awk '{p[$1]=$2} END {for (a = 1; a <= 8; a++) if (a in p) printf " %d:%d", a, p[a]}')
        echo "   board_sim: $n frames; axis:position$positions"
    done
) &
pids+=($!)

if [ "$display" = 1 ] && [ -x "$bin/rigCTL" ]; then
    # A copy of its own (--instance), so a rigCTL the user runs is neither asked nor disturbed.
    echo "== control program (window); close it from its tray menu or press Ctrl-C here"
    window=("$bin/rigCTL" --instance demo)
    if [ "${DEMO_SECONDS:-0}" != 0 ]; then
        XDG_CONFIG_HOME="$demo_dir/config" timeout -s INT "$DEMO_SECONDS" "${window[@]}" </dev/null &
    else
        XDG_CONFIG_HOME="$demo_dir/config" "${window[@]}" </dev/null &
    fi
    window_pid=$!
    pids+=("$window_pid")
    # The window starts in the tray where there is one; a second start asks it to show itself.
    sleep 2
    XDG_CONFIG_HOME="$demo_dir/config" "${window[@]}" </dev/null || true
    wait "$window_pid" || true
    exit 0
fi

echo "== control program (console front end); Ctrl-C to stop"
console=("$bin/rigCTL-console" --gauge)
if [ "${DEMO_SECONDS:-0}" != 0 ]; then
    XDG_CONFIG_HOME="$demo_dir/config" timeout -s INT "$DEMO_SECONDS" "${console[@]}" </dev/null || true
else
    XDG_CONFIG_HOME="$demo_dir/config" "${console[@]}" || true
fi

#!/usr/bin/env bash
# Renders the main window on each tab (and its actuator view alone) into docs/screenshots/*.png
# under a virtual X server, so reviewers see the program without running it. Run again whenever
# the window changes.
#   scripts/screenshots.sh [BUILD_DIR]   (default build-ci; configured already)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-ci}"
command -v xvfb-run >/dev/null || { echo "screenshots: install xvfb (scripts/setup.sh)" >&2; exit 1; }
# Every built addon ("addons"), so the window's game list shows all of them.
targets=(window_screenshots rigctl-dialogs gt_window_screenshot board_sim ormdrv_soem ormdrv_MNet plugsetup_screenshots addons)
cmake --build "$build" --target "${targets[@]}" -- -j2
mkdir -p "$root/docs/screenshots"
# A fixed style and font size keep the pictures the same from one machine to the next.
# The sanitizer build reports the desktop bus library's own allocations at exit; not ours.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bin/window_screenshots" "$root/docs/screenshots"
# The plug-in installer's two windows over a made-up Steam tree; its times in UTC.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 TZ=UTC \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tools/plugsetup_screenshots" "$root/docs/screenshots"
# Every settings dialog page, as its command opens it on fresh settings (a throw-away folder).
settings="$(mktemp -d)"
trap 'rm -rf "$settings"' EXIT
for page in motion user-motion user-motion-list soft shift-shock; do
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 \
        xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/bin/rigctl-dialogs" "$page" --settings "$settings" \
        --screenshot "$root/docs/screenshots/dialog-$page.png"
done
# The soft setting of a game whose telemetry names no car: its note on per-car motions.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bin/rigctl-dialogs" soft --soft dirt4.exe --settings "$settings" \
    --screenshot "$root/docs/screenshots/dialog-soft-no-car-name.png"
# The actuator dialog on every layout page.
for layout in 1:6-axis 2:7-axis 4:8-axis 3:ormix-l 5:2-axis; do
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 \
        xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/bin/rigctl-dialogs" actuator --settings "$settings" --layout "${layout%%:*}" \
        --screenshot "$root/docs/screenshots/dialog-actuator-${layout#*:}.png"
done
# The GT driver's window, connected to the console simulator on loopback.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tools/gt_window_screenshot" "$root/docs/screenshots/gtlink.png"
# The communication dialog and its two searches: two board simulators answer the board search on
# loopback only, and the substitute EtherCAT driver lists two adapters.
printf '[COM_SETTING]\nUDP_PORT=47031\n' >"$settings/Setting.ini"
boards=()
for version in 612 613; do
    "$build/bin/board_sim" --tcp --port 0 --discovery-port 47031 --version "$version" \
        --out /dev/null --max-seconds 30 >/dev/null &
    boards+=($!)
done
for page in communication ip-search adapter-search; do
    file="dialog-communication-$page.png"
    [ "$page" = communication ] && file="dialog-communication.png"
    ORMCS_BROADCAST_ADDR=127.255.255.255 \
        ORMDRV_SOEM_ADAPTERS="enp3s0=PCIe Gigabit Ethernet;enx00e04c680001=USB Ethernet adapter" \
        ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 \
        xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/bin/rigctl-dialogs" "$page" --settings "$settings" \
        --screenshot "$root/docs/screenshots/$file"
done
kill "${boards[@]}" 2>/dev/null || true
ls -l "$root/docs/screenshots"

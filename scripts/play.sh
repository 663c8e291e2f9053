#!/usr/bin/env bash
# Installs what is missing, builds everything (the build also prepares the run directory with its
# data) and plays the presentation. Extra arguments go to the program (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

# With no display there is nobody to show a window to: the presentation is rendered frame by frame
# into a video with its music instead. Extra arguments go to the capture (e.g. --to 60).
play_headless() {
    local video="out/tessarvane.mp4"
    mkdir -p "$(dirname "$video")"
    echo "play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering into $video"
    SDL_VIDEODRIVER=offscreen build/run/tessarvane --capture "$video" "$@"
    echo "play: done; play $video with any video player"
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    play_headless "$@"
    exit 0
fi
exec build/run/tessarvane "$@"

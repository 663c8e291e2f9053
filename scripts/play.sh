#!/usr/bin/env bash
# Installs what is missing, builds everything (the build also prepares the run directory with its
# data) and plays the presentation. Extra arguments go to the program (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

# With no display there is nobody to show a window to: the presentation is rendered into a video
# file instead. This is the hook for that.
play_headless() {
    echo "play: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)."
    echo "play: rendering the presentation into a video arrives with the capture feature;"
    echo "play: until then, run it headless by hand: SDL_VIDEODRIVER=offscreen build/run/tessarvane --no-dialog"
}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    play_headless "$@"
    exit 0
fi
exec build/run/tessarvane "$@"

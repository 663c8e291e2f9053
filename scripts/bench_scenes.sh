#!/usr/bin/env bash
# Frames per second of every scene, offscreen and in a window, one scene after another: the
# figures of the README's table. Run it on an otherwise quiet machine; it prints the load before
# each run. The window runs need a display: without one they run under Xvfb (xvfb-run).
#   bash scripts/bench_scenes.sh [build dir] [scene ...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(logo island moon twirl water shark)
bench="$build/bench/bench_scene"
[ -x "$bench" ] || { echo "no $bench: build the benchmarks first" >&2; exit 1; }
window=()
if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run > /dev/null || { echo "no display and no xvfb-run (apt-get install xvfb xauth)" >&2; exit 1; }
    window=(xvfb-run -a -s "-screen 0 1024x768x24")
fi
rows=()
for scene in "${scenes[@]}"; do
    echo "== $scene offscreen ($(uptime | sed 's/.*load/load/'))"
    out=$(SDL_VIDEODRIVER=offscreen "$bench" --scene "$scene")
    echo "$out" | grep -v '^| '
    rows+=("$(echo "$out" | grep '^| ')")
    echo "== $scene in a window ($(uptime | sed 's/.*load/load/'))"
    out=$(env -u SDL_VIDEODRIVER "${window[@]}" "$bench" --scene "$scene" --window)
    echo "$out" | grep -v '^| '
    rows+=("$(echo "$out" | grep '^| ')")
done
echo
echo "| scene | where | median fps | worst 1-s window fps | worst window (local s) |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"

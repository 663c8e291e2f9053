// Any scene on llvmpipe at 800 x 600 over its whole run, played as the program plays it: each
// frame advances the presentation by the time the previous frame took, with the music's spectrum
// at that time. Offscreen every frame ends with glFinish; with --window the scene plays in a real
// window (X11, e.g. under Xvfb) and every frame ends with the buffer swap, as in the program.
//
// Prints the frames per second over 1-second wall-clock windows (median, worst and where it is),
// the slowest five windows with the items they draw (ms per sampled frame), and the milliseconds
// per pass and per item of every 10th frame (those frames end each report with glFinish).
//
//   SDL_VIDEODRIVER=offscreen build/bench/bench_scene --scene water
//   xvfb-run -s '-screen 0 1024x768x24' build/bench/bench_scene --scene water --window
#include "support/scene_bench.h"

int main(int argc, char** argv) {
    return runSceneBenchmark("bench_scene", nullptr, argc, argv);
}

// The shark scene's benchmark: bench_scene --scene shark, with the same options (--window,
// --seconds,
// --step, --sample, --savings, --no-savings).
#include "support/scene_bench.h"

int main(int argc, char** argv) {
    return runSceneBenchmark("bench_shark", "shark", argc, argv);
}

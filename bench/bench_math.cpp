// One frame's worth of each simulation the scenes advance, plus the load-time geometry work.
// The heaviest frame runs the 512 x 512 ripple, 14 chains and the fluid together; see
// BM_HeaviestFrame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "math/fluid_grid.h"
#include "math/geometry.h"
#include "math/random.h"
#include "math/ripple_surface.h"
#include "math/spline.h"
#include "math/spring_chain.h"

namespace {

// Every simulation advances by the same 60 Hz step.
constexpr double kFrameStep = 1.0 / 60.0;
constexpr int kChains = 14;
constexpr int kChainNodes = 40;

void stirFluid(FluidGrid& fluid, int frame) {
    const int n = fluid.size;
    for (int k = 1; k <= n; ++k) {
        const double swirl = 0.3 * ((frame + k) % 7 - 3);
        fluid.setVelocity(1, k, 0.0, swirl);
        fluid.setVelocity(n, k, 0.0, -swirl);
    }
}

void fluidFrame(FluidGrid& fluid, int frame) {
    stirFluid(fluid, frame);
    fluid.step(0.0001, kFrameStep);
    // The speed image is rendered after the step, so it shows the state just computed.
    fluid.renderSpeed(4.0);
}

void rippleFrame(RippleSurface& ripple) {
    ripple.dropClock += kFrameStep;
    // Offset 5 with modulus width - 10 keeps drops in 5 .. width - 6 for a non-negative randomInt.
    // For 256 that range is 5 .. 250.
    while (ripple.dropDue()) {
        ripple.drop(5 + randomInt() % (ripple.width - 10), 5 + randomInt() % (ripple.height - 10),
                    4, 1.0);
    }
    ripple.propagate(0.98);
    ripple.shade(0.4);
}

// Node i of chain c starts at (0.1 c, -0.1 i, 0), so the 14 chains stand side by side with nodes
// running down in y.
std::vector<std::unique_ptr<SpringChain>> makeChains() {
    std::vector<std::unique_ptr<SpringChain>> chains;
    for (int c = 0; c < kChains; ++c) {
        auto chain = std::make_unique<SpringChain>();
        chain->create(kChainNodes);
        chain->connect(0.1, 200.0, 0.5);
        for (int i = 0; i < kChainNodes; ++i) {
            chain->setNode(i, 0.2, Vector3(0.1f * c, -0.1f * i, 0.0f));
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

void chainsFrame(std::vector<std::unique_ptr<SpringChain>>& chains, int frame) {
    for (auto& chain : chains) {
        // Node 0 is moved along x from 0 to 0.49 in 0.01 steps, repeating every 50 frames, and
        // drives the chain.
        chain->setNode(0, 0.2, Vector3(0.01f * (frame % 50), 0.0f, 0.0f));
        chain->step(kFrameStep);
    }
}

void BM_FluidStep32(benchmark::State& state) {
    FluidGrid fluid;
    fluid.create(32);
    int frame = 0;
    // The state carries over between iterations, so each iteration is one frame of an evolving
    // simulation.
    for (auto _ : state) {
        fluidFrame(fluid, frame++);
        benchmark::DoNotOptimize(fluid.image.data());
    }
}
BENCHMARK(BM_FluidStep32)->Unit(benchmark::kMicrosecond);

void BM_RippleFrame(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    RippleSurface ripple(size, size, 0.05);
    // The fixed seed makes the drop positions the same on every run.
    seedRandom(1);
    for (auto _ : state) {
        rippleFrame(ripple);
        benchmark::DoNotOptimize(ripple.image.data());
    }
}
BENCHMARK(BM_RippleFrame)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_SpringChains14x40(benchmark::State& state) {
    auto chains = makeChains();
    int frame = 0;
    for (auto _ : state) {
        chainsFrame(chains, frame++);
        benchmark::DoNotOptimize(chains[0]->nodes.data());
    }
}
BENCHMARK(BM_SpringChains14x40)->Unit(benchmark::kMicrosecond);

void BM_SplineResample12(benchmark::State& state) {
    seedRandom(3);
    Spline source;
    for (int k = 0; k < 12; ++k) {
        Vector3 v;
        randomVector(v);
        source.append(scale(v, 5.0f));
    }
    for (auto _ : state) {
        // Each iteration resamples a fresh copy of the same 12 points, so every timing starts from
        // equal input; the copy's cost is included.
        Spline s = source;
        s.resample(80, 4);
        benchmark::DoNotOptimize(s.points.data());
    }
}
BENCHMARK(BM_SplineResample12)->Unit(benchmark::kMicrosecond);

void BM_Delaunay1000(benchmark::State& state) {
    const int n = 1000;
    seedRandom(5);
    // The array has 3 entries past the n points, left at their default. Every iteration hands
    // delaunayTriangulate a fresh copy through a non-const pointer.
    std::vector<Vector3> input(n + 3);
    for (int k = 0; k < n; ++k) {
        input[k] = Vector3(float(randomUnit() * 50.0), float(randomUnit() * 50.0), 0.0f);
    }
    // Room for 4 n triangles (4000) is allocated once, outside the timed loop.
    std::vector<Triangle> triangles(4 * n);
    for (auto _ : state) {
        std::vector<Vector3> points = input;
        int32_t count = 0;
        benchmark::DoNotOptimize(delaunayTriangulate(n, points.data(), triangles.data(), count));
    }
}
BENCHMARK(BM_Delaunay1000)->Unit(benchmark::kMillisecond);

void BM_HeaviestFrame(benchmark::State& state) {
    RippleSurface ripple(512, 512, 0.05);
    FluidGrid fluid;
    fluid.create(32);
    auto chains = makeChains();
    seedRandom(1);
    int frame = 0;
    for (auto _ : state) {
        rippleFrame(ripple);
        // All three simulations share one frame counter, as a scene frame would.
        chainsFrame(chains, frame);
        fluidFrame(fluid, frame);
        ++frame;
        benchmark::DoNotOptimize(ripple.image.data());
    }
}
BENCHMARK(BM_HeaviestFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmark library supplies main, running every registered benchmark above.
BENCHMARK_MAIN();

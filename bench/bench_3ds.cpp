// Load time of 3DS models: this reader (parse, object space, shading data) against assimp's
// importer on the same bytes in memory, for the corpus files and a generated 60 000-face model.
// Prints the ratio of processor time per load for each model at the end (processor time, so a
// busy machine skews both sides alike).
#include "assets/model3ds.h"
#include "common/writer_3ds.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> generatedModel() {
    Model3dsFile m;
    Model3dsMaterial mat;
    mat.name = "Ground";
    mat.textureMap.fileName = "GROUND.JPG";
    m.materials.push_back(mat);
    for (int i = 0; i < 2; ++i) {
        Model3dsObject grid = makeGrid("Grid" + std::to_string(i), 150, 100, 10);
        for (size_t f = 0; f < grid.smoothing.size(); ++f) {
            // The band index f / 600 % 4 picks one of four bits, so faces 0..599 get group 1,
            // 600..1199 group 2, 1200..1799 group 4, 1800..2399 group 8, and face 2400 starts over
            // at group 1.
            grid.smoothing[f] = 1u << (f / 600 % 4); // bands of smoothing groups to split
        }
        grid.groups.push_back({"Ground", {}});
        for (size_t f = 0; f < grid.faces.size(); ++f) {
            // Face indices are stored as 16 bits, so a grid's face count must stay at or below
            // 65536 for every face to be listed once.
            grid.groups.back().faces.push_back(static_cast<uint16_t>(f));
        }
        m.objects.push_back(grid);
        Model3dsNode n;
        n.objectName = grid.name;
        n.positionKeys = {{0, 0, 0, 0}, {50, 1, 2, 3}, {99, 0, 0, 0}};
        n.rotationKeys = {{0, 0, 0, 0, 1}, {50, 1.5f, 0, 1, 0}};
        m.nodes.push_back(n);
    }
    return write3ds(m);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> models() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> list;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code overload makes a missing or unreadable corpus directory yield no files
    // instead of throwing; then only the generated model is measured.
    for (const auto& e : fs::directory_iterator(fs::path(TV_SHARED_DIR) / "corpus" / "3ds", ec)) {
        std::string ext = e.path().extension().string();
        // Lower-casing the extension lets ".3DS" files count as well.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".3ds") {
            files.push_back(e.path());
        }
    }
    // Sorting keeps the benchmark order and the ratio table the same from run to run, whatever
    // order the directory lists.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        // The whole file is read into memory, so both loaders parse identical bytes and no file
        // access falls inside the timed loop.
        std::ifstream in(p, std::ios::binary);
        list.emplace_back(p.filename().string(),
                          std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>()));
    }
    list.emplace_back("generated-60000-faces", generatedModel());
    return list;
}

// A fresh Mesh3ds each iteration makes every iteration a full load. `bytes` points into main's
// list, which outlives the benchmark run.
void readerLoad(benchmark::State& state, const std::vector<uint8_t>* bytes) {
    for (auto _ : state) {
        Mesh3ds mesh;
        const bool ok = mesh.loadPlainBytes(bytes->data(), bytes->size());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes->size()));
}

void assimpLoad(benchmark::State& state, const std::vector<uint8_t>* bytes) {
    for (auto _ : state) {
        Assimp::Importer importer;
        // Flags 0 ask for no post-processing, and "3ds" is the format hint. The importer owns the
        // scene and frees it at the end of each iteration, inside the timed loop.
        const aiScene* scene = importer.ReadFileFromMemory(bytes->data(), bytes->size(), 0, "3ds");
        if (!scene) {
            // The error flag keeps this run out of the ratio map, so its model gets no ratio line.
            state.SkipWithError("assimp could not read the model");
            break;
        }
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes->size()));
}

// Console output as usual, keeping each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> secondsPerIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Accumulated processor time divided by iterations gives seconds per load. Skipping
            // failed runs and runs with zero iterations avoids dividing by zero.
            if (r.iterations > 0 && !r.error_occurred) {
                secondsPerIteration[r.benchmark_name()] =
                    r.cpu_accumulated_time / double(r.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Registered benchmarks keep pointers to these byte vectors, so `list` must live until the
    // runs finish.
    const auto list = models();
    for (const auto& [name, bytes] : list) {
        benchmark::RegisterBenchmark(("reader/" + name).c_str(), readerLoad, &bytes);
        benchmark::RegisterBenchmark(("assimp/" + name).c_str(), assimpLoad, &bytes);
    }
    // Initialize takes the library's own flags such as filters. A model whose reader or assimp run
    // is filtered out prints no ratio.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nprocessor time per load, this reader / assimp (below 1: this reader is faster)\n");
    for (const auto& [name, bytes] : list) {
        const auto r = reporter.secondsPerIteration.find("reader/" + name);
        const auto a = reporter.secondsPerIteration.find("assimp/" + name);
        if (r != reporter.secondsPerIteration.end() && a != reporter.secondsPerIteration.end()) {
            // For example, 250.0 us for the reader against 1000.0 us for assimp prints a ratio of
            // 0.250.
            std::printf("  %-28s %8.1f us / %8.1f us = %.3f\n", name.c_str(), r->second * 1e6,
                        a->second * 1e6, r->second / a->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}

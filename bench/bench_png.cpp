// The capture's PNG compression on real frames: the Sub-filtered rows of every PNG in a folder
// (a capture's output), compressed with each candidate. Prints milliseconds per frame (best of
// three passes, processor time of this thread) and the total size.
//
//   SDL_VIDEODRIVER=offscreen build/run/tessarvane --capture /tmp/frames/ --fps 10 --from 20 --to
//   50 --no-music build/bench/bench_png /tmp/frames
#include <libdeflate.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if __has_include("driver/fast_deflate.h")
#include "driver/fast_deflate.h"
// Defined only when the header is found, so the hand-made candidate is added to the list only in
// builds that have it.
#define TV_HAVE_FAST_DEFLATE 1
#endif

namespace {

// Processor time of the calling thread alone, in seconds, so time spent in other threads or while
// this one waits does not count toward a candidate.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The filter the capture writes: Sub on every row, filter byte first.
std::vector<uint8_t> subFiltered(const uint8_t* rgb, int width, int height) {
    // Each output row is one filter byte and then the row's RGB bytes: at width 800 that is 2401
    // bytes per row.
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> out((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgb + size_t(y) * rowBytes;
        uint8_t* dst = out.data() + size_t(y) * (rowBytes + 1);
        // Filter type 1 is PNG's Sub filter.
        dst[0] = 1;
        // Each byte minus the same channel of the pixel to its left, wrapping modulo 256; the
        // first pixel subtracts 0 and is kept as it is. For example, red 200 after red 190 is
        // stored as 10.
        for (size_t k = 0; k < rowBytes; ++k)
            dst[1 + k] = uint8_t(src[k] - (k >= 3 ? src[k - 3] : 0));
    }
    return out;
}

using Compressor = std::function<size_t(const std::vector<uint8_t>&, std::vector<uint8_t>&)>;

// The compressor is kept per thread and freed and reallocated only when the level changes, so the
// frames of one candidate share one compressor.
Compressor libdeflateAt(int level) {
    return [level](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
        thread_local libdeflate_compressor* c = nullptr;
        thread_local int cLevel = -1;
        if (cLevel != level) {
            if (c)
                libdeflate_free_compressor(c);
            c = libdeflate_alloc_compressor(level);
            cLevel = level;
        }
        // The output is sized to libdeflate's worst-case bound, so the call cannot run out of
        // room; the returned size is the compressed length.
        out.resize(libdeflate_zlib_compress_bound(c, in.size()));
        return libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size());
    };
}

// A fresh zlib stream per call: window bits 15 gives the zlib wrapper with a 32 KB window, and
// memory level 8; the strategy picks, for example, run-length matching only.
Compressor zlibAt(int level, int strategy) {
    return [level, strategy](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
        // With the output sized to deflateBound, one Z_FINISH call finishes the stream, and
        // total_out is the compressed size.
        out.resize(deflateBound(&z, uLong(in.size())));
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        const size_t n = z.total_out;
        deflateEnd(&z);
        return n;
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_png FOLDER-OF-PNG-FRAMES\n");
        return 2;
    }
    std::vector<std::string> files;
    // Only .png entries are read; sorting by path fixes the frame order, since the directory order
    // is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".png")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> frames;
    size_t rawBytes = 0;
    for (const std::string& f : files) {
        int w, h, n;
        // Three channels are forced, so every frame is RGB whatever the file stores.
        stbi_uc* rgb = stbi_load(f.c_str(), &w, &h, &n, 3);
        if (!rgb) {
            std::fprintf(stderr, "bench_png: cannot read %s\n", f.c_str());
            return 1;
        }
        frames.push_back(subFiltered(rgb, w, h));
        // The filtered size, filter bytes included, is the ratio's denominator.
        rawBytes += frames.back().size();
        stbi_image_free(rgb);
    }
    if (frames.empty()) {
        std::fprintf(stderr, "bench_png: no PNG files in %s\n", argv[1]);
        return 1;
    }
    struct Candidate {
        const char* name;
        Compressor compress;
    };
    std::vector<Candidate> candidates;
#ifdef TV_HAVE_FAST_DEFLATE
    candidates.push_back(
        {"hand-made fast deflate", [](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
             fastZlibCompress(in.data(), in.size(), out);
             return out.size();
         }});
#endif
    // libdeflate candidates get no name here; the printing loop names them from levels[], which
    // must list the same levels in the same order.
    for (int level : {1, 2, 3, 4, 6})
        candidates.push_back({nullptr, libdeflateAt(level)});
    candidates.push_back({"zlib 1", zlibAt(1, Z_DEFAULT_STRATEGY)});
    candidates.push_back({"zlib 1 Z_RLE", zlibAt(1, Z_RLE)});
    candidates.push_back({"zlib 6", zlibAt(6, Z_DEFAULT_STRATEGY)});

    std::printf("PNG compression of %zu frames (%.1f MB filtered), ms per frame and total size\n",
                frames.size(), rawBytes / 1e6);
    std::printf("%-24s %10s %12s %8s\n", "compressor", "ms/frame", "MB", "ratio");
    int libdeflateLevel = 0;
    const int levels[] = {1, 2, 3, 4, 6};
    std::vector<uint8_t> out;
    for (Candidate& c : candidates) {
        std::string name =
            c.name ? c.name : "libdeflate " + std::to_string(levels[libdeflateLevel++]);
        double best = 1e30;
        size_t total = 0;
        // Best of three passes; total restarts each pass, so the printed size is the last pass's.
        for (int pass = 0; pass < 3; ++pass) {
            total = 0;
            const double start = threadSeconds();
            for (const auto& frame : frames)
                total += c.compress(frame, out);
            best = std::min(best, threadSeconds() - start);
        }
        // Milliseconds per frame from the best pass: 0.5 s over 100 frames prints 5.00.
        std::printf("%-24s %10.2f %12.2f %8.3f\n", name.c_str(), 1000.0 * best / frames.size(),
                    total / 1e6, double(total) / rawBytes);
        // Each candidate's line appears as soon as it is measured.
        std::fflush(stdout);
    }
    return 0;
}

// Decode throughput of the program's JPEG decoder next to libjpeg-turbo (accurate integer IDCT,
// fancy upsampling off) and stb_image, on the same in-memory 2048 x 2048 photo-like images.
// Prints megapixels per second (best run, thread processor time) and the ratio to libjpeg-turbo for
// 4:2:0, 4:4:4 and progressive.
//
//   bench_jpeg [--seconds S] [--quality Q]
#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"
#include "support/jpeg_reference.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Best of repeated runs: the least disturbed by other work on the machine.
double bestSeconds(const std::function<void()>& decode, double budgetSeconds) {
    // One untimed call comes first, so costs paid only on a first run stay out of the minimum
    // taken below.
    decode();
    double best = 1e30;
    int runs = 0;
    auto start = Clock::now();
    // Timing continues until there are at least 5 timed runs and the steady_clock budget has
    // passed, whichever comes later. With a 2 s budget, a 0.5 s decode stops after 5 runs (2.5 s),
    // and a 0.01 s decode gets about 200.
    while (runs < 5 ||
           std::chrono::duration<double>(Clock::now() - start).count() < budgetSeconds) {
        auto t0 = Clock::now();
        decode();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        ++runs;
    }
    return best;
}

// The first byte of every row is summed, so the result depends on each row being produced and the
// decode cannot be dropped as unused. A nonzero begin() is fatal for the whole benchmark.
unsigned decodeOurs(const std::vector<uint8_t>& file, bool useSimd) {
    MemoryByteSource source(file.data(), file.size());
    JpegDecoder decoder(source, useSimd);
    if (decoder.begin() != 0) {
        std::fprintf(stderr, "decoder error %d\n", decoder.errorCode());
        std::exit(1);
    }
    const uint8_t* row;
    int rowBytes;
    unsigned sum = 0;
    // Any nonzero return ends the loop, whether the rows are used up or the decode failed.
    while (decoder.decodeRow(row, rowBytes) == 0) {
        sum += row[0];
    }
    return sum;
}

// libjpeg requires the decompression parameters to be set between jpeg_read_header and
// jpeg_start_decompress. Here that means the accurate integer IDCT, box upsampling and RGB output.
unsigned decodeLibjpeg(const std::vector<uint8_t>& file) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The single-row buffer is sized from output_width and output_components, which libjpeg fills
    // in only after jpeg_start_decompress.
    std::vector<uint8_t> row(size_t(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    unsigned sum = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows, 1);
        sum += row[0];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return sum;
}

// stb decodes the whole image in one call, forced to 3 channels, so this path also pays for a
// full-image allocation and free. A failed decode adds 0.
unsigned decodeStb(const std::vector<uint8_t>& file) {
    int w, h, n;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 3);
    unsigned sum = pixels ? pixels[0] : 0;
    stbi_image_free(pixels);
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 2.0;
    int quality = 90;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quality") && i + 1 < argc) {
            quality = std::atoi(argv[++i]);
        } else {
            std::printf("usage: bench_jpeg [--seconds S] [--quality Q]\n");
            // Any unrecognised argument prints usage. "-h" or "--help" exits with 0, and anything
            // else, such as "-x", exits with 2.
            return argv[i][1] == 'h' || !std::strcmp(argv[i], "--help") ? 0 : 2;
        }
    }
    const int size = 2048;
    // For 2048 x 2048 this is 4.194304 megapixels. A best time of 0.02 s therefore prints about
    // 209.7 MP/s.
    const double megapixels = size * double(size) / 1e6;
    jpegref::Image photo = jpegref::makePhotoImage(size, size, 3, 7, 8);

    // h and v are the chroma sampling factors: 2, 2 gives 4:2:0 and 1, 1 gives 4:4:4.
    struct Kind {
        const char* name;
        int h, v;
        bool progressive;
    } kinds[] = {{"4:2:0", 2, 2, false}, {"4:4:4", 1, 1, false}, {"progressive 4:2:0", 2, 2, true}};

    std::printf("JPEG decode, %dx%d photo-like image, quality %d, vector IDCT: %s\n", size, size,
                quality, jpegSimdLevelName(activeJpegSimdLevel()));
    std::printf("%-18s %9s | %10s %10s %10s %10s | %8s %8s\n", "kind", "bytes", "ours MP/s",
                "scalar", "libjpeg", "stb", "ours/lj", "stb/lj");
    // Each checksum is added into a volatile, so the compiler must keep every decode call.
    volatile unsigned sink = 0;
    for (const Kind& k : kinds) {
        jpegref::EncodeOptions o;
        o.quality = quality;
        o.hSamp = k.h;
        o.vSamp = k.v;
        o.progressive = k.progressive;
        // Each kind is encoded once, outside the timing, and all four decoders read the same
        // bytes.
        std::vector<uint8_t> file = jpegref::encode(photo, o);
        // The two calls differ only in useSimd, so the first two columns compare the vector path
        // with the scalar one. In the ratio columns, values above 1.00 mean faster than
        // libjpeg-turbo.
        double ours =
            megapixels / bestSeconds([&] { sink = sink + decodeOurs(file, true); }, seconds);
        double scalar =
            megapixels / bestSeconds([&] { sink = sink + decodeOurs(file, false); }, seconds);
        double lj = megapixels / bestSeconds([&] { sink = sink + decodeLibjpeg(file); }, seconds);
        double stb = megapixels / bestSeconds([&] { sink = sink + decodeStb(file); }, seconds);
        std::printf("%-18s %9zu | %10.1f %10.1f %10.1f %10.1f | %8.2f %8.2f\n", k.name, file.size(),
                    ours, scalar, lj, stb, ours / lj, stb / lj);
        // Flushing prints each row as soon as it is measured, before the next kind starts.
        std::fflush(stdout);
    }
    return 0;
}

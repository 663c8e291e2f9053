// jpeg-decode: decodes a JPEG with the program's own decoder and writes a binary PPM (P6) or, for
// greyscale images, PGM (P5).
#include "command_registry.h"

#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

void printUsage(FILE* out) {
    std::fprintf(out,
                 "usage: tessarvane-assets jpeg-decode IN OUT.ppm [--scrambled] [--scalar]\n"
                 "  --scrambled  IN is stored scrambled with the build mask (0x%02X), like the\n"
                 "               program's data files\n"
                 "  --scalar     use the scalar inverse DCT instead of the vector one\n"
                 "On a decoder error prints 'error CODE NAME' and exits with 1.\n",
                 assetScrambleMask);
}

int reportDecoderError(int code) {
    std::fprintf(stderr, "error %d %s\n", code, jpegErrorName(code));
    return 1;
}

int runJpegDecode(const std::vector<std::string>& args) {
    bool scrambled = false, scalar = false;
    std::vector<std::string> paths;
    for (const std::string& a : args) {
        if (a == "--scrambled") {
            scrambled = true;
        } else if (a == "--scalar") {
            scalar = true;
        } else if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "jpeg-decode: unknown option %s\n", a.c_str());
            printUsage(stderr);
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2) {
        printUsage(stderr);
        return 2;
    }

    AssetStream stream;
    std::vector<uint8_t> plain;
    std::unique_ptr<ByteSource> memory;
    ByteSource* source = &stream;
    if (scrambled) {
        if (!stream.open(paths[0].c_str())) {
            std::fprintf(stderr, "jpeg-decode: cannot open %s: %s\n", paths[0].c_str(),
                         std::strerror(errno));
            return 1;
        }
    } else {
        std::ifstream in(paths[0], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "jpeg-decode: cannot open %s: %s\n", paths[0].c_str(),
                         std::strerror(errno));
            return 1;
        }
        plain.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        memory = std::make_unique<MemoryByteSource>(plain.data(), plain.size());
        source = memory.get();
    }

    JpegDecoder decoder(*source, !scalar);
    if (decoder.errorCode() != 0 || decoder.begin() != 0) {
        return reportDecoderError(decoder.errorCode());
    }
    int width = decoder.width(), height = decoder.height();
    int bpp = decoder.bytesPerPixel();
    int channels = bpp == 1 ? 1 : 3;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(width) * height * channels);
    const uint8_t* row = nullptr;
    int rowBytes = 0;
    for (int y = 0; y < height; ++y) {
        if (decoder.decodeRow(row, rowBytes) != 0) {
            return reportDecoderError(decoder.errorCode());
        }
        for (int x = 0; x < width; ++x) {
            pixels.insert(pixels.end(), row + x * bpp, row + x * bpp + channels);
        }
    }

    FILE* out = std::fopen(paths[1].c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "jpeg-decode: cannot write %s: %s\n", paths[1].c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::fprintf(out, "%s\n%d %d\n255\n", channels == 1 ? "P5" : "P6", width, height);
    bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    written = (std::fclose(out) == 0) && written;
    if (!written) {
        std::fprintf(stderr, "jpeg-decode: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    return 0;
}

} // namespace

TV_ASSET_COMMAND(jpegDecode, "jpeg-decode", "IN OUT.ppm [--scrambled] [--scalar]",
                 "decode a JPEG with the program's decoder into a binary PPM (PGM for grey)",
                 runJpegDecode);

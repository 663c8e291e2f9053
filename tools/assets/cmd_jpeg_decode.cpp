// jpeg-decode: decodes a JPEG with the program's own decoder and writes a binary PPM (P6) or, for
// greyscale images, PGM (P5).
#include "command_registry.h"

#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// The whole file in one read when its size is known; a pipe is read to its end in pieces.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        return false;
    }
    bytes.clear();
    if (std::fseek(in, 0, SEEK_END) == 0) {
        const long size = std::ftell(in);
        std::rewind(in);
        if (size > 0) {
            bytes.resize(size_t(size));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        }
    }
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool ok = !std::ferror(in);
    std::fclose(in);
    return ok;
}

// RGB out of the decoder's 4-byte pixels.
void packPixels(const uint8_t* row, int bpp, int width, uint8_t* rgb) {
    for (int x = 0; x < width; ++x, row += bpp, rgb += 3) {
        rgb[0] = row[0];
        rgb[1] = row[1];
        rgb[2] = row[2];
    }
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

    std::vector<uint8_t> file;
    if (!readWholeFile(paths[0], file)) {
        std::fprintf(stderr, "jpeg-decode: cannot open %s: %s\n", paths[0].c_str(),
                     std::strerror(errno));
        return 1;
    }
    MemoryByteSource source(file.data(), file.size(), scrambled ? assetScrambleMask : 0);
    JpegDecoder decoder(source, !scalar);
    if (decoder.errorCode() != 0 || decoder.begin() != 0) {
        return reportDecoderError(decoder.errorCode());
    }
    const int width = decoder.width(), height = decoder.height();
    const int bpp = decoder.bytesPerPixel();
    const int channels = bpp == 1 ? 1 : 3;

    FILE* out = std::fopen(paths[1].c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "jpeg-decode: cannot write %s: %s\n", paths[1].c_str(),
                     std::strerror(errno));
        return 1;
    }
    // Rows go out as they are decoded, through one large buffer: no whole-image copy.
    std::vector<char> outBuffer(size_t(1) << 20);
    std::setvbuf(out, outBuffer.data(), _IOFBF, outBuffer.size());
    std::fprintf(out, "%s\n%d %d\n255\n", channels == 1 ? "P5" : "P6", width, height);
    std::vector<uint8_t> packed(size_t(width) * channels);
    bool written = true;
    const uint8_t* row = nullptr;
    int rowBytes = 0;
    for (int y = 0; y < height && written; ++y) {
        if (decoder.decodeRow(row, rowBytes) != 0) {
            std::fclose(out);
            return reportDecoderError(decoder.errorCode());
        }
        const uint8_t* bytes = row;
        if (bpp != channels) {
            packPixels(row, bpp, width, packed.data());
            bytes = packed.data();
        }
        written = std::fwrite(bytes, 1, packed.size(), out) == packed.size();
    }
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

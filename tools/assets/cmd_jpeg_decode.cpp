// jpeg-decode: decodes a JPEG with the program's own decoder and writes a binary PPM (P6) or, for
// greyscale images, PGM (P5).
//
// Large pictures are what this tool is timed on, so the file is mapped (or read) in one go, and
// rows are packed straight into a large output block that goes out with one write per block.
#include "command_registry.h"

#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"
#include "files/output_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TV_PACK_SSSE3 1
#endif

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

// The input file's bytes: mapped when it is a regular file, else read to its end.
class InputFile {
public:
    ~InputFile() {
        if (mapped != nullptr) {
            munmap(mapped, size);
        }
    }
    bool open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            return false;
        }
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* view =
                mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (view != MAP_FAILED) {
                mapped = view;
                size = size_t(info.st_size);
                ::close(fd);
                return true;
            }
        }
        uint8_t chunk[1 << 16];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
            copy.insert(copy.end(), chunk, chunk + n);
        }
        const int readError = n < 0 ? errno : 0;
        ::close(fd);
        errno = readError;
        size = copy.size();
        return n == 0;
    }
    const uint8_t* data() const {
        return mapped != nullptr ? static_cast<const uint8_t*>(mapped) : copy.data();
    }
    size_t bytes() const { return size; }

private:
    void* mapped = nullptr;
    size_t size = 0;
    std::vector<uint8_t> copy;
};

#if TV_PACK_SSSE3
// Sixteen bytes (four R, G, B, 0 pixels) in, twelve out; the four bytes past them are scratch
// that the next step overwrites.
__attribute__((target("ssse3"))) int packPixelsSsse3(const uint8_t* row, int width, uint8_t* rgb) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4, row += 16, rgb += 12) { // 16 bytes writable at rgb
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}
#endif

// RGB out of the decoder's R, G, B, 0 pixels.
void packPixels(const uint8_t* row, int width, uint8_t* rgb) {
    int x = 0;
#if TV_PACK_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        x = packPixelsSsse3(row, width, rgb);
        row += 4 * x;
        rgb += 3 * x;
    }
#endif
    for (; x < width; ++x, row += 4, rgb += 3) {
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

    InputFile file;
    if (!file.open(paths[0])) {
        std::fprintf(stderr, "jpeg-decode: cannot open %s: %s\n", paths[0].c_str(),
                     std::strerror(errno));
        return 1;
    }
    MemoryByteSource source(file.data(), file.bytes(), scrambled ? assetScrambleMask : 0);
    JpegDecoder decoder(source, !scalar);
    if (decoder.errorCode() != 0 || decoder.begin() != 0) {
        return reportDecoderError(decoder.errorCode());
    }
    const int width = decoder.width(), height = decoder.height();
    const int bpp = decoder.bytesPerPixel();
    const int channels = bpp == 1 ? 1 : 3;

    // OUT appears whole or not at all: a decoder error or a failed write leaves what was there.
    ReplacingFile out;
    std::string error;
    if (!out.open(paths[1], error)) {
        std::fprintf(stderr, "jpeg-decode: %s\n", error.c_str());
        return 1;
    }
    char header[64];
    const int headerBytes = std::snprintf(header, sizeof header, "%s\n%d %d\n255\n",
                                          channels == 1 ? "P5" : "P6", width, height);
    out.write(header, size_t(headerBytes));
    // About 1 MiB of whole rows (at least one), with slack for the packer's scratch bytes.
    const size_t outRow = size_t(width) * channels;
    const size_t blockRows = std::max<size_t>(1, (size_t(1) << 20) / outRow);
    std::unique_ptr<uint8_t[]> block(new uint8_t[blockRows * outRow + 16]);
    size_t filled = 0;
    auto flush = [&] {
        out.write(block.get(), filled);
        filled = 0;
    };
    const uint8_t* row = nullptr;
    int rowBytes = 0;
    for (int y = 0; y < height; ++y) {
        if (decoder.decodeRow(row, rowBytes) != 0) {
            out.discard();
            return reportDecoderError(decoder.errorCode());
        }
        if (bpp == channels) {
            std::memcpy(block.get() + filled, row, outRow);
        } else {
            packPixels(row, width, block.get() + filled);
        }
        filled += outRow;
        if (filled + outRow > blockRows * outRow) {
            flush();
        }
    }
    flush();
    if (!out.commit(error)) {
        std::fprintf(stderr, "jpeg-decode: %s; %s was not changed\n", error.c_str(),
                     paths[1].c_str());
        return 1;
    }
    if (decoder.inputRanOut()) {
        std::fprintf(stderr,
                     "jpeg-decode: warning: %s is truncated at byte %llu; the rest of the picture "
                     "is made up\n",
                     paths[0].c_str(), static_cast<unsigned long long>(decoder.inputBytes()));
    }
    return 0;
}

} // namespace

TV_ASSET_COMMAND(jpegDecode, "jpeg-decode", "IN OUT.ppm [--scrambled] [--scalar]",
                 "decode a JPEG with the program's decoder into a binary PPM (PGM for grey)",
                 runJpegDecode);

// compare-frames: two captured frame folders (--capture DIR/) side by side, frame by frame: how far
// the pictures lie apart in 8-bit levels and how much of them is identical. For checking that a
// change to the drawing keeps the picture, e.g. captures of two builds over the same range.
#include "command_registry.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A decoded picture with rows stored top to bottom and no padding: after readPng, pixels holds
// width * height * channels bytes.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 0; // 3 RGB, 4 RGBA
    std::vector<uint8_t> pixels;
};

// PNG stores its lengths and sizes as big-endian 32-bit integers; p must have four readable bytes.
uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The Paeth predictor of PNG filter type 4 picks whichever of left a, up b or upper-left c lies
// nearest to a + b - c, preferring a, then b. With a=10, b=20, c=15: p is 15, distances 5, 5, 0,
// so c is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// 8-bit RGB or RGBA PNG without interlacing, as captures are written; anything else is refused
// with a reason.
bool readPng(const fs::path& path, Image& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Any file shorter than the eight-byte PNG signature, or not starting with it, is refused
    // before chunks are walked.
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    std::vector<uint8_t> compressed;
    bool haveHeader = false;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, 12 bytes besides
    // the data; the loop stops when fewer than 12 bytes remain.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = bigEndian32(&file[at]);
        // The test is written against the bytes that remain rather than as at + 12 + length, so a
        // huge length cannot wrap the sum and pass.
        if (length > file.size() - at - 12) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = &file[at + 8];
        // In IHDR, byte 8 is the bit depth, byte 9 the colour type (2 RGB, 6 RGBA) and byte 12 the
        // interlace method; anything but 8-bit, those two types and no interlacing is refused.
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            image.width = static_cast<int>(bigEndian32(data));
            image.height = static_cast<int>(bigEndian32(data + 4));
            const int depth = data[8];
            const int colour = data[9];
            image.channels = colour == 2 ? 3 : (colour == 6 ? 4 : 0);
            if (depth != 8 || image.channels == 0 || data[12] != 0) {
                error = "only 8-bit RGB or RGBA without interlacing is read";
                return false;
            }
            // The 16384 limit bounds the buffers allocated from the header's size.
            if (image.width <= 0 || image.height <= 0 || image.width > 16384 ||
                image.height > 16384) {
                error = "the picture size is out of range";
                return false;
            }
            haveHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // IDAT chunks are joined in file order, since together they form a single zlib stream.
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // Chunks after IEND are ignored, as are chunk types other than these three.
            break;
        }
        at += 12 + static_cast<size_t>(length);
    }
    if (!haveHeader) {
        error = "no header chunk";
        return false;
    }
    // Each row inflates to one filter-type byte followed by its pixel bytes: a 2-pixel RGB picture
    // gives rowBytes 6 and 7 raw bytes per row.
    const size_t rowBytes = static_cast<size_t>(image.width) * image.channels;
    std::vector<uint8_t> raw((rowBytes + 1) * static_cast<size_t>(image.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // The data must inflate to exactly the expected size; a shorter stream, a zlib failure or a
    // buffer too small all end in the same error.
    if (uncompress(raw.data(), &rawSize, compressed.data(),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        rawSize != raw.size()) {
        error = "the image data does not inflate to the picture size";
        return false;
    }
    image.pixels.assign(rowBytes * static_cast<size_t>(image.height), 0);
    const size_t bpp = static_cast<size_t>(image.channels);
    // Rows are unfiltered in order because each filter predicts from bytes already unfiltered: the
    // left neighbour in this row and the row above in pixels.
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in = &raw[static_cast<size_t>(y) * (rowBytes + 1)];
        uint8_t* out = &image.pixels[static_cast<size_t>(y) * rowBytes];
        const uint8_t* up = y > 0 ? out - rowBytes : nullptr;
        const uint8_t filter = in[0];
        for (size_t k = 0; k < rowBytes; ++k) {
            // a is the same channel one pixel to the left, b directly above and c above-left;
            // outside the picture each is 0, so on the first row filter 2 copies the data
            // unchanged.
            const int a = k >= bpp ? out[k - bpp] : 0;
            const int b = up != nullptr ? up[k] : 0;
            const int c = (up != nullptr && k >= bpp) ? up[k - bpp] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // Filter 3 averages with integer division, rounding down: a=3, b=4 predict 3.
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                error = "unknown row filter";
                return false;
            }
            // The sum wraps modulo 256 in the uint8_t cast, e.g. 200 + 100 stores 44, as PNG
            // filtering requires.
            out[k] = static_cast<uint8_t>(in[1 + k] + predicted);
        }
    }
    return true;
}

// Returns the sorted names of the regular .png files directly in dir; the sort lets the caller
// look names up with binary_search.
std::vector<std::string> pngNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code, a folder that cannot be listed yields an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A tolerance in 8-bit levels: a whole number from 0 to 255, written in decimal.
bool parseTolerance(const std::string& text, int& tolerance) {
    // At most three digits keeps atoi in range; the digit test turns away signs, so "-1" and "+5"
    // fail, "007" gives 7, and "256" fails the final check.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    tolerance = std::atoi(text.c_str());
    return tolerance <= 255;
}

// Compares frames matched by file name: exit 0 only when every frame is in both folders, reads,
// has the same size and stays within the tolerance; 2 for a bad command line; otherwise 1.
int runCompareFrames(const std::vector<std::string>& args) {
    const char* usage = "usage: tessarvane-assets compare-frames DIR_A DIR_B [--tolerance N] "
                        "[--each]\n";
    std::vector<std::string> dirs;
    int tolerance = 2;
    bool each = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--tolerance") {
            if (i + 1 >= args.size() || !parseTolerance(args[i + 1], tolerance)) {
                // The temporary message string lives until the end of the full expression, so its
                // c_str stays valid while fprintf runs.
                std::fprintf(stderr,
                             "compare-frames: --tolerance needs a whole number of levels from 0 "
                             "to 255%s\n",
                             i + 1 < args.size() ? (", not '" + args[i + 1] + "'").c_str() : "");
                return 2;
            }
            ++i;
        } else if (args[i] == "--each") {
            each = true;
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::printf("%s"
                        "Compares the PNG frames of the same name in two folders (as --capture "
                        "DIR/ writes them): per frame the largest difference of any colour value "
                        "in 8-bit levels and the share of identical values. Exits with 1 when a "
                        "frame differs by more than the tolerance (default 2) or a frame is "
                        "missing or unreadable. --each prints every frame.\n",
                        usage);
            return 0;
        } else {
            dirs.push_back(args[i]);
        }
    }
    if (dirs.size() != 2 || tolerance < 0) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    for (const std::string& dir : dirs) {
        if (!fs::is_directory(dir)) {
            std::fprintf(stderr, "compare-frames: %s is not a folder\n", dir.c_str());
            return 2;
        }
    }
    const std::vector<std::string> namesA = pngNames(dirs[0]);
    const std::vector<std::string> namesB = pngNames(dirs[1]);
    // Two empty folders still exit with 1, so a capture that wrote nothing is not mistaken for a
    // match.
    if (namesA.empty() && namesB.empty()) {
        std::printf("no frames (*.png) in %s or %s: nothing was compared\n", dirs[0].c_str(),
                    dirs[1].c_str());
        return 1;
    }
    int missing = 0;
    int beyond = 0;
    int identicalFrames = 0;
    int compared = 0;
    int largest = 0;
    std::string largestAt;
    double values = 0.0;
    double sameValues = 0.0;
    for (const std::string& name : namesA) {
        if (!std::binary_search(namesB.begin(), namesB.end(), name)) {
            std::printf("%s: missing in %s\n", name.c_str(), dirs[1].c_str());
            ++missing;
            continue;
        }
        Image a;
        Image b;
        std::string error;
        // A frame that cannot be read in either folder is counted with the missing ones; error
        // holds the reason from whichever read failed.
        if (!readPng(fs::path(dirs[0]) / name, a, error) ||
            !readPng(fs::path(dirs[1]) / name, b, error)) {
            std::printf("%s: %s\n", name.c_str(), error.c_str());
            ++missing;
            continue;
        }
        // Pictures of different size or channel count are not compared value by value and count as
        // beyond the tolerance.
        if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
            std::printf("%s: the pictures differ in size\n", name.c_str());
            ++beyond;
            continue;
        }
        int frameLargest = 0;
        size_t same = 0;
        // Every byte is one channel value; the frame's largest absolute difference and its count
        // of equal values come from one pass.
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            const int delta = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
            frameLargest = std::max(frameLargest, delta);
            same += delta == 0 ? 1 : 0;
        }
        ++compared;
        values += static_cast<double>(a.pixels.size());
        sameValues += static_cast<double>(same);
        identicalFrames += frameLargest == 0 ? 1 : 0;
        // The first compared frame always sets largestAt; later ones replace it only when strictly
        // larger, so among equal maxima the earliest name in sorted order is kept.
        if (frameLargest > largest || largestAt.empty()) {
            largest = std::max(largest, frameLargest);
            largestAt = name;
        }
        // A frame exactly at the tolerance passes: with the default 2, a largest difference of 2
        // is fine and 3 is beyond.
        if (frameLargest > tolerance) {
            ++beyond;
        }
        if (each || frameLargest > tolerance) {
            std::printf("%s: largest difference %d, %.4f %% identical\n", name.c_str(),
                        frameLargest, 100.0 * static_cast<double>(same) / a.pixels.size());
        }
    }
    // Names only in the second folder are counted missing too, so the comparison is symmetric.
    for (const std::string& name : namesB) {
        if (!std::binary_search(namesA.begin(), namesA.end(), name)) {
            std::printf("%s: missing in %s\n", name.c_str(), dirs[0].c_str());
            ++missing;
        }
    }
    std::printf("%d frames compared, %d identical, %d missing or unreadable\n", compared,
                identicalFrames, missing);
    // Skipped when nothing was compared, since values would then be zero in the division.
    if (compared > 0) {
        std::printf("largest difference %d levels (%s); %.4f %% of all values identical\n", largest,
                    largestAt.c_str(), 100.0 * sameValues / values);
    }
    std::printf("frames beyond %d levels: %d\n", tolerance, beyond);
    return beyond > 0 || missing > 0 ? 1 : 0;
}

} // namespace

TV_ASSET_COMMAND(compare_frames, "compare-frames", "DIR_A DIR_B [--tolerance N] [--each]",
                 "compares two folders of captured PNG frames level by level", runCompareFrames);

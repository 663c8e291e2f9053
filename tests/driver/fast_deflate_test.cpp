// The PNG frames' compressor against zlib's own decoder, which refuses incomplete or malformed
// codes.
#include "driver/fast_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Decompresses with zlib into a buffer 16 bytes larger than expected, so output longer than the
// input still fits and shows up as a mismatch. On any zlib error it returns an empty vector and
// the test fails through the EXPECT.
std::vector<uint8_t> inflateAll(const std::vector<uint8_t>& stream, size_t expectedSize) {
    std::vector<uint8_t> out(expectedSize + 16);
    uLongf size = uLongf(out.size());
    const int result = uncompress(out.data(), &size, stream.data(), uLong(stream.size()));
    EXPECT_EQ(result, Z_OK);
    out.resize(result == Z_OK ? size : 0);
    return out;
}

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Each input has a fixed content and the same seed on every run, so results repeat from run to
// run.
std::vector<Input> inputs() {
    std::vector<Input> all;
    all.push_back({"empty", {}});
    all.push_back({"one byte", {42}});
    all.push_back({"one symbol, long", std::vector<uint8_t>(100000, 0)});
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 30000; ++i) { // a repeating pixel: runs at distance 3
        pixels.insert(pixels.end(), {1, 2, 3});
    }
    all.push_back({"pixel runs", pixels});
    std::vector<uint8_t> noise(200000);
    uint32_t seed = 3;
    for (uint8_t& b : noise) {
        // A linear congruential step; only the top byte of the state is kept as the noise byte.
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    all.push_back({"noise", noise});
    // Symbol k occurring about fib(k) times, shuffled: the plain Huffman code would be longer than
    // deflate's 15 bits, so the length limit has to step in.
    std::vector<uint8_t> skewed;
    // The counts follow the Fibonacci numbers: symbol k*7 for k = 0..25 appears 1, 1, 2, 3, 5, ...
    // times, 317810 bytes in all.
    uint32_t a = 1, b = 1;
    for (int k = 0; k < 26; ++k) {
        skewed.insert(skewed.end(), a, uint8_t(k * 7));
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    // A Fisher–Yates shuffle that continues the noise generator's seed, so the order is the same
    // on every run.
    for (size_t i = skewed.size() - 1; i > 0; --i) {
        seed = seed * 1664525u + 1013904223u;
        std::swap(skewed[i], skewed[(seed >> 8) % (i + 1)]);
    }
    all.push_back({"skewed", skewed});
    return all;
}

TEST(FastDeflate, RoundTripsThroughZlibAndIsRepeatable) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        std::vector<uint8_t> first, second;
        // Compressing twice checks that the output depends only on the input.
        fastZlibCompress(input.bytes.data(), input.bytes.size(), first);
        fastZlibCompress(input.bytes.data(), input.bytes.size(), second);
        EXPECT_EQ(first, second);
        EXPECT_EQ(inflateAll(first, input.bytes.size()), input.bytes);
    }
}

TEST(FastDeflate, RunsCompressAndNoiseStaysNearItsSize) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        std::vector<uint8_t> packed;
        fastZlibCompress(input.bytes.data(), input.bytes.size(), packed);
        if (input.name == "one symbol, long" || input.name == "pixel runs") {
            // Long runs must shrink below 2 %, e.g. 100000 zeros to under 2000 bytes.
            EXPECT_LT(packed.size(), input.bytes.size() / 50);
        } else if (input.name == "noise") {
            // Noise may grow by at most 1 %, e.g. 200000 bytes to under 202000.
            EXPECT_LT(packed.size(), input.bytes.size() * 101 / 100);
        }
    }
}

} // namespace

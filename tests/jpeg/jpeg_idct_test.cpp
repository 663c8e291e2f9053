// The vector IDCTs against the scalar one on random and extreme blocks: they compute the same
// integer transform, so every sample must be identical.
#include "assets/jpeg_decoder.h"
#include "assets/jpeg_idct.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using VectorIdct = void (*)(const int16_t*, const int32_t*, uint8_t*, int);

void expectSameAsScalar(VectorIdct idct, const char* name) {
    std::mt19937 random(1234);
    for (int trial = 0; trial < 3000; ++trial) {
        int16_t raw[64];
        int32_t quant[64];
        int16_t dequantised[64];
        // Sparse low-frequency blocks as real images have, dense ones, and saturating ones.
        int spread = trial % 3 == 0 ? 40 : (trial % 3 == 1 ? 300 : 2047);
        for (int i = 0; i < 64; ++i) {
            quant[i] = 1 + int(random() % (trial % 2 ? 8 : 60));
            bool keep = trial % 3 != 0 || (i % 8 < 3 && i / 8 < 3);
            int range = spread / quant[i] + 1;
            raw[i] = keep ? int16_t(int(random() % (2 * range + 1)) - range) : 0;
            dequantised[i] = int16_t(raw[i] * quant[i]);
        }
        uint8_t expected[8 * 10], actual[8 * 10];
        std::memset(expected, 0xEE, sizeof expected);
        std::memset(actual, 0xEE, sizeof actual);
        jpegIdctInteger(dequantised, expected, 10);
        idct(raw, quant, actual, 10);
        ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected)) << name << " trial " << trial;
    }
}

TEST(JpegIdct, VectorFormsMatchTheScalarTransform) {
    expectSameAsScalar(jpegIdctDequantise, "portable");
    expectSameAsScalar(jpegIdctSse2, "sse2");
    if (__builtin_cpu_supports("avx2")) {
        expectSameAsScalar(jpegIdctAvx2, "avx2");
    }
}

TEST(JpegIdct, DcOnlyBlockIsFlatAndLevelShifted) {
    int16_t block[64] = {};
    block[0] = 80; // 80 / 8 = 10 above mid-grey
    uint8_t out[64];
    jpegIdctInteger(block, out, 8);
    for (uint8_t v : out) {
        EXPECT_EQ(v, 138);
    }
}

} // namespace

#include "assets/jpeg_colour.h"

namespace {

TEST(JpegColour, VectorTermsEqualTheTablesForEveryChromaPair) {
    std::vector<uint8_t> cb(65536), cr(65536);
    for (int i = 0; i < 65536; ++i) {
        cb[i] = uint8_t(i & 255);
        cr[i] = uint8_t(i >> 8);
    }
    std::vector<int16_t> expected(3 * 65536), actual(3 * 65536);
    computeChromaTermsFromTables(cb.data(), cr.data(), 0, 65536, expected.data(),
                                 expected.data() + 65536, expected.data() + 131072);
    // An odd count also runs the tail that the vector loop leaves over.
    computeChromaTerms(cb.data(), cr.data(), 65535, actual.data(), actual.data() + 65536,
                       actual.data() + 131072);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 65535; ++i) {
            ASSERT_EQ(actual[c * 65536 + i], expected[c * 65536 + i])
                << "term " << c << " cb " << int(cb[i]) << " cr " << int(cr[i]);
        }
    }
    // Spot values of the tables: mid-grey chroma gives no offset, full red chroma +178.
    EXPECT_EQ(expected[128 * 256 + 128], 0);
    EXPECT_EQ(expected[255 * 256 + 128], 178);
}

} // namespace

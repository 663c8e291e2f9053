// The decoder against libjpeg-turbo (accurate integer IDCT, no fancy upsampling) on generated
// files of every layout and on the real files of the shared corpus, with each IDCT path.
#include "support/jpeg_decode_all.h"
#include "support/jpeg_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// One way through the IDCT: the label for failure traces, the flag handed to decodeWithDecoder,
// and the level forced with setJpegSimdLevel before that decode. The scalar entry passes false
// with the Auto level, so only the flag turns the vector code off.
struct IdctPath {
    const char* name;
    bool useSimd;
    JpegSimdLevel level;
};

const IdctPath idctPaths[] = {
    {"scalar", false, JpegSimdLevel::Auto},
    {"portable", true, JpegSimdLevel::Portable},
    {"sse2", true, JpegSimdLevel::Sse2},
    {"avx2", true, JpegSimdLevel::Avx2},
};

// Only the AVX2 level depends on the CPU. The builtin asks the running processor, so the other
// three paths always run and AVX2 is skipped rather than failed.
bool pathAvailable(const IdctPath& path) {
    return path.level != JpegSimdLevel::Avx2 || __builtin_cpu_supports("avx2");
}

// The largest and the mean absolute per-sample difference between our pixels and the reference.
struct Difference {
    int maxAbs = 0;
    double meanAbs = 0;
};

// Walks the reference's samples only, so the caller must first check that both buffers have the
// same size, as expectMatchesReference does. For differences 0, 2, 1 and 1 this gives maxAbs 2 and
// meanAbs 1.0. An empty image gives 0 instead of dividing by zero.
Difference compare(const DecodedJpeg& ours, const jpegref::Image& ref) {
    Difference d;
    double sum = 0;
    for (size_t i = 0; i < ref.pixels.size(); ++i) {
        int diff = std::abs(int(ours.pixels[i]) - int(ref.pixels[i]));
        d.maxAbs = diff > d.maxAbs ? diff : d.maxAbs;
        sum += diff;
    }
    d.meanAbs = ref.pixels.empty() ? 0 : sum / double(ref.pixels.size());
    return d;
}

// Decodes with every IDCT path and checks size, row count and the accuracy bar. Every path runs
// the same integer transform as the reference, so the pixels are expected to be identical.
void expectMatchesReference(const std::vector<uint8_t>& bytes, const std::string& label) {
    // The reference is decoded once, and every path is measured against the same pixels.
    jpegref::Image ref = jpegref::decode(bytes);
    for (const IdctPath& path : idctPaths) {
        if (!pathAvailable(path)) {
            continue;
        }
        setJpegSimdLevel(path.level);
        DecodedJpeg ours = decodeWithDecoder(bytes, path.useSimd);
        // The level is put back before any assertion. A failed ASSERT returns from this function
        // and would otherwise leave the forced level in place for later tests.
        setJpegSimdLevel(JpegSimdLevel::Auto);
        SCOPED_TRACE(label + " / " + path.name);
        ASSERT_EQ(ours.error, 0) << jpegErrorName(ours.error);
        ASSERT_EQ(ours.width, ref.width);
        ASSERT_EQ(ours.height, ref.height);
        ASSERT_EQ(ours.channels, ref.channels);
        ASSERT_EQ(ours.rowsDelivered, ref.height);
        // Greyscale rows hold one byte per pixel and colour rows four, so a 17-pixel colour row is
        // 68 bytes.
        ASSERT_EQ(ours.rowBytes, ref.width * (ref.channels == 1 ? 1 : 4));
        ASSERT_EQ(ours.pixels.size(), ref.pixels.size());
        Difference d = compare(ours, ref);
        EXPECT_EQ(d.maxAbs, 0);
        EXPECT_LE(d.maxAbs, 2);
        EXPECT_LE(d.meanAbs, 0.5);
    }
}

// The name also becomes the test's parameter name, so it keeps to letters, digits and underscores.
struct GeneratedCase {
    const char* name;
    int width, height, channels;
    jpegref::EncodeOptions options;
};

// Sampling factors (1, 1), (2, 1), (1, 2) and (2, 2) give the 444, 422, 440 and 420 layouts named
// below. By default the file is sequential, with no restart markers, at quality 90.
jpegref::EncodeOptions layout(int h, int v, bool progressive = false, int restart = 0,
                              int quality = 90) {
    jpegref::EncodeOptions o;
    o.hSamp = h;
    o.vSamp = v;
    o.progressive = progressive;
    o.restartInterval = restart;
    o.quality = quality;
    return o;
}

class GeneratedFiles : public testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedFiles, MatchReference) {
    const GeneratedCase& c = GetParam();
    jpegref::Image img = jpegref::makePhotoImage(c.width, c.height, c.channels);
    expectMatchesReference(jpegref::encode(img, c.options), c.name);
}

// 67 by 45 is a multiple of neither 8 nor 16, so every layout ends in partial blocks on the right
// and at the bottom. 1 by 1 leaves a single padded MCU. 8192 is the widest width accepted, since
// the input tests expect 8193 to fail as WidthInvalid.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GeneratedFiles,
    testing::Values(GeneratedCase{"grey", 67, 45, 1, layout(1, 1)},
                    GeneratedCase{"s444", 67, 45, 3, layout(1, 1)},
                    GeneratedCase{"s422", 67, 45, 3, layout(2, 1)},
                    GeneratedCase{"s440", 67, 45, 3, layout(1, 2)},
                    GeneratedCase{"s420", 67, 45, 3, layout(2, 2)},
                    GeneratedCase{"grey_progressive", 67, 45, 1, layout(1, 1, true)},
                    GeneratedCase{"s444_progressive", 67, 45, 3, layout(1, 1, true)},
                    GeneratedCase{"s422_progressive", 67, 45, 3, layout(2, 1, true)},
                    GeneratedCase{"s440_progressive", 67, 45, 3, layout(1, 2, true)},
                    GeneratedCase{"s420_progressive", 67, 45, 3, layout(2, 2, true)},
                    GeneratedCase{"s420_restart", 100, 70, 3, layout(2, 2, false, 3)},
                    GeneratedCase{"grey_restart_every_mcu", 40, 24, 1, layout(1, 1, false, 1)},
                    GeneratedCase{"s420_progressive_restart", 100, 70, 3, layout(2, 2, true, 2)},
                    GeneratedCase{"odd_17x9", 17, 9, 3, layout(2, 2)},
                    GeneratedCase{"one_pixel", 1, 1, 3, layout(2, 2)},
                    GeneratedCase{"one_pixel_grey", 1, 1, 1, layout(1, 1)},
                    GeneratedCase{"quality_100", 64, 48, 3, layout(2, 2, false, 0, 100)},
                    GeneratedCase{"quality_100_progressive", 64, 48, 3, layout(1, 1, true, 0, 100)},
                    GeneratedCase{"quality_5", 64, 48, 3, layout(2, 2, false, 0, 5)},
                    GeneratedCase{"wide_8192", 8192, 16, 3, layout(2, 2)}),
    [](const testing::TestParamInfo<GeneratedCase>& info) { return info.param.name; });

// A 4:2:0 MCU is 16 rows tall, yet only the image's 9 rows are handed out, each holding 17 pixels
// of 4 bytes.
TEST(JpegDecoder, SeventeenByNineYieldsNineRowsOf68Bytes) {
    jpegref::Image img = jpegref::makePhotoImage(17, 9, 3);
    DecodedJpeg ours = decodeWithDecoder(jpegref::encode(img, layout(2, 2)), true);
    EXPECT_EQ(ours.rowsDelivered, 9);
    EXPECT_EQ(ours.rowBytes, 68);
}

TEST(JpegDecoder, OptimisedHuffmanTablesAndSeparateComponentScans) {
    jpegref::EncodeOptions o = layout(2, 2);
    o.optimize = true;
    jpegref::Image img = jpegref::makePhotoImage(53, 31, 3);
    expectMatchesReference(jpegref::encode(img, o), "optimised");
}

std::string corpusPath(const char* name) {
    return std::string(TV_SHARED_DIR) + "/corpus/jpeg/" + name;
}

// readFile yields no bytes for a file it cannot read. GTEST_SKIP then ends the whole test as
// skipped, so the files after it are not checked.
TEST(JpegCorpus, RealFilesMatchReference) {
    const char* files[] = {"CWALL02.jpg", "duck_sample.jpg", "testimgint.jpg", "testorig.jpg"};
    for (const char* name : files) {
        std::vector<uint8_t> bytes = jpegref::readFile(corpusPath(name));
        if (bytes.empty()) {
            GTEST_SKIP() << "corpus file missing: " << corpusPath(name);
        }
        expectMatchesReference(bytes, name);
    }
}

// Each file must already fail with its code when the decoder is built, and the overall error must
// report the same code.
TEST(JpegCorpus, UnsupportedRealFilesFailWithTheirCodes) {
    struct Expected {
        const char* name;
        int code;
    } cases[] = {{"testimgari.jpg", ArithmeticCodingUnsupported},
                 {"monkey12.jpg", PrecisionNot8Bit}};
    for (const Expected& e : cases) {
        std::vector<uint8_t> bytes = jpegref::readFile(corpusPath(e.name));
        if (bytes.empty()) {
            GTEST_SKIP() << "corpus file missing: " << corpusPath(e.name);
        }
        DecodedJpeg ours = decodeWithDecoder(bytes, true);
        EXPECT_EQ(ours.constructError, e.code) << e.name;
        EXPECT_EQ(ours.error, e.code) << e.name;
    }
}

} // namespace

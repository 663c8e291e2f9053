// Shared pieces of the texture and mesh-load tests: scrambled JPEG files written with the
// reference encoder, the program's own decode of them for exact expectations, and texture
// read-back.
#pragma once

#include "assets/asset_stream.h"
#include "assets/jpeg_decoder.h"
#include "framework/demo_context.h"
#include "support/gl_context.h"
#include "support/jpeg_reference.h"
#include "support/temp_dir.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace textest {

// Writes the image as a scrambled JPEG (quality 100, no chroma subsampling).
inline void writeScrambledJpeg(const std::string& path, const jpegref::Image& image) {
    jpegref::EncodeOptions options;
    options.quality = 100;
    options.hSamp = 1;
    options.vSamp = 1;
    std::vector<uint8_t> bytes = jpegref::encode(image, options);
    scrambleBytes(bytes.data(), bytes.size(), assetScrambleMask);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline jpegref::Image solidImage(int width, int height, int channels, uint8_t value) {
    return {width, height, channels,
            std::vector<uint8_t>(size_t(width) * height * channels, value)};
}

// The picture as the program decodes it: RGB, top row first (grey expanded to R = G = B).
inline std::vector<uint8_t> decodeTopDown(const std::string& path, int& width, int& height) {
    AssetStream stream;
    EXPECT_TRUE(stream.open(path.c_str()));
    JpegDecoder decoder(stream, true);
    EXPECT_EQ(decoder.begin(), 0);
    width = decoder.width();
    height = decoder.height();
    std::vector<uint8_t> rgb;
    for (int k = 0; k < height; ++k) {
        const uint8_t* row = nullptr;
        int rowBytes = 0;
        EXPECT_EQ(decoder.decodeRow(row, rowBytes), 0);
        const int bpp = rowBytes / width;
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                rgb.push_back(row[x * bpp + (bpp == 1 ? 0 : c)]);
            }
        }
    }
    return rgb;
}

struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> texels; // row 0 first (t = 0)
};

inline TextureImage readTexture(uint32_t name, GLenum format) {
    TextureImage image;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    const int channels = format == GL_RGBA ? 4 : 3;
    image.texels.resize(size_t(image.width) * image.height * channels);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, image.texels.data());
    return image;
}

inline std::vector<double>& progressSteps() {
    static std::vector<double> steps;
    return steps;
}
inline void recordProgress(double step) {
    progressSteps().push_back(step);
}

// GL test with a scratch directory as the working directory (the loaders' paths are relative to
// it) and a fresh load report and progress record.
class LoaderTest : public testgl::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        ctx.loadReport.clear();
        progressSteps().clear();
        ctx.progressCallback = recordProgress;
    }
    void TearDown() override {
        ctx.progressCallback = nullptr;
        if (!previous_.empty()) {
            std::filesystem::current_path(previous_);
        }
    }
    std::string path(const std::string& name) const { return dir_.file(name); }

    DemoContext& ctx = demoContext;
    tvtest::TempDir dir_;
    std::filesystem::path previous_;
};

} // namespace textest

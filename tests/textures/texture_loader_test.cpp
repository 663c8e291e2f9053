// Texture loaders on real GL: orientation, sizes, normal maps, alpha textures, render textures,
// framebuffer copies and the failure exits.
#include "assets/textures.h"
#include "texture_fixture.h"

#include <cmath>

using textest::decodeTopDown;
using textest::LoaderTest;
using textest::readTexture;
using textest::solidImage;
using textest::writeScrambledJpeg;

namespace {

// Reads a filter parameter of whichever texture is bound to GL_TEXTURE_2D; the calls below rely on
// readTexture having just bound the texture under test.
GLint filter(GLenum which) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

// Texture rows must be the decoded picture's rows in reverse order.
void expectBottomUpCopy(const textest::TextureImage& texture, const std::vector<uint8_t>& topDown,
                        int width, int height) {
    ASSERT_EQ(texture.width, width);
    ASSERT_EQ(texture.height, height);
    for (int r = 0; r < height; ++r) {
        // Texture row r is compared with picture row height - 1 - r (for height 7, row 0 against
        // row 6); both buffers are tightly packed RGB, width * 3 bytes per row.
        const uint8_t* expected = topDown.data() + size_t(height - 1 - r) * width * 3;
        const uint8_t* actual = texture.texels.data() + size_t(r) * width * 3;
        ASSERT_TRUE(std::equal(expected, expected + width * 3, actual)) << "texel row " << r;
    }
}

} // namespace

TEST_F(LoaderTest, TextureIsThePictureBottomRowFirstWithLinearFilters) {
    // 256 x 128: white top half over a black bottom half.
    jpegref::Image picture = solidImage(256, 128, 3, 0);
    // The first 64 rows of 256 RGB pixels form the picture's top half, set to white.
    std::fill(picture.pixels.begin(), picture.pixels.begin() + 256 * 64 * 3, 255);
    writeScrambledJpeg(path("halves.jpg"), picture);
    ctx.loadTexture(path("halves.jpg").c_str(), 12);

    // loadTexture's slot is counted from ctx.textureBase.
    const uint32_t name = ctx.textureNames[size_t(ctx.textureBase + 12)];
    ASSERT_NE(name, 0u);
    const textest::TextureImage texture = readTexture(name, GL_RGB);
    ASSERT_EQ(texture.width, 256);
    ASSERT_EQ(texture.height, 128);
    // Byte 0 is the red of the first texel of texture row 0, which must come from the black bottom
    // of the picture (2 allowed for JPEG rounding); the last byte is the blue of the last texel,
    // in the white top row.
    EXPECT_LE(texture.texels[0], 2);                           // row 0: the picture's bottom
    EXPECT_GE(texture.texels[texture.texels.size() - 1], 253); // last row: the picture's top
    EXPECT_EQ(filter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(filter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // One report entry records the file, slot, size and kind, and the load makes one 0.1 progress
    // step.
    ASSERT_EQ(ctx.loadReport.size(), 1u);
    EXPECT_EQ(ctx.loadReport[0].name, path("halves.jpg"));
    EXPECT_EQ(ctx.loadReport[0].slot, 12);
    EXPECT_EQ(ctx.loadReport[0].width, 256);
    EXPECT_EQ(ctx.loadReport[0].height, 128);
    EXPECT_EQ(ctx.loadReport[0].kind, kLoadReportImage);
    EXPECT_EQ(textest::progressSteps(), std::vector<double>{0.1});
}

// Odd widths make rows that are not 4-byte aligned; greyscale pictures come in as 1-byte pixels.
TEST_F(LoaderTest, OddSizedAndGreyscalePicturesArriveExactly) {
    struct Case {
        const char* file;
        int width, height, channels;
    };
    // 13 RGB pixels make 39-byte rows and 21 grey pixels make 21-byte rows, neither a multiple of
    // 4, so any row padding on upload would shift every row after the first.
    for (const Case& c : {Case{"odd.jpg", 13, 7, 3}, Case{"grey.jpg", 21, 9, 1}}) {
        writeScrambledJpeg(path(c.file), jpegref::makePhotoImage(c.width, c.height, c.channels));
        ctx.loadTexture(path(c.file).c_str(), 20);
        int width = 0, height = 0;
        // The expected values come from the program's own decoder, so the comparison is exact
        // despite JPEG loss.
        const std::vector<uint8_t> decoded = decodeTopDown(path(c.file), width, height);
        SCOPED_TRACE(c.file);
        // Read back as RGB, the grey picture must show each grey value in all three channels, as
        // decodeTopDown expands it.
        expectBottomUpCopy(readTexture(ctx.textureNames[20], GL_RGB), decoded, c.width, c.height);
    }
}

TEST_F(LoaderTest, FlatHeightMapGivesTheStraightUpNormal) {
    // A flat height has zero slope and normal (0, 0, 1), which maps to (0 + 1) * 0.5 * 255 =
    // 127.5, cut to 127, for red and green, and to 255 for blue.
    writeScrambledJpeg(path("flat.jpg"), solidImage(16, 8, 3, 90));
    ctx.loadNormalMap(path("flat.jpg").c_str(), 150);
    const textest::TextureImage texture = readTexture(ctx.textureNames[150], GL_RGB);
    ASSERT_EQ(texture.width, 16);
    for (size_t i = 0; i < texture.texels.size(); i += 3) {
        ASSERT_EQ(texture.texels[i], 127) << i;
        ASSERT_EQ(texture.texels[i + 1], 127) << i;
        ASSERT_EQ(texture.texels[i + 2], 255) << i;
    }
    EXPECT_TRUE(textest::progressSteps().empty()); // normal maps make no progress call
    EXPECT_EQ(ctx.loadReport.size(), 1u);
}

// Heights 0 in columns 0..7 and 255 in 8..15 (block-aligned, so the JPEG keeps them exact): the
// slope shows on both sides of the step and, through the wrap, in the first and last columns.
TEST_F(LoaderTest, HeightStepTiltsTheNormalsBesideItAndAcrossTheWrap) {
    jpegref::Image picture = solidImage(16, 8, 1, 0);
    for (int y = 0; y < 8; ++y) {
        std::fill(picture.pixels.begin() + y * 16 + 8, picture.pixels.begin() + y * 16 + 16, 255);
    }
    writeScrambledJpeg(path("step.jpg"), picture);
    ctx.loadNormalMap(path("step.jpg").c_str(), 151);
    const textest::TextureImage texture = readTexture(ctx.textureNames[151], GL_RGB);

    // Expected bytes for a slope gx along x: the normal (-gx, 0, 1), normalised and mapped from
    // -1..1 to 0..255 with truncation; for gx = 4 the length is about 4.123, giving red 3 and blue
    // 158, and gx = -4 gives red 251.
    auto bytesFor = [](float gx) {
        const float length = std::sqrt(gx * gx + 1.0f);
        return std::vector<int>{int((-gx / length + 1.0f) * 0.5f * 255.0f), 127,
                                int((1.0f / length + 1.0f) * 0.5f * 255.0f)};
    };
    const float rise = 255 * (1.0f / 255.0f) * 2 + 255 * (2.0f / 255.0f); // about 4
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Columns 7 and 8 sit on either side of the 0-to-255 step and get +rise; columns 0 and
            // 15 meet through the wrap, where the height falls from 255 back to 0, and get -rise;
            // every other column is flat.
            const float gx = (x == 7 || x == 8) ? rise : (x == 0 || x == 15) ? -rise : 0.0f;
            const uint8_t* texel = texture.texels.data() + (y * 16 + x) * 3;
            const std::vector<int> expected = bytesFor(gx);
            ASSERT_EQ((std::vector<int>{texel[0], texel[1], texel[2]}), expected)
                << "x " << x << " y " << y;
        }
    }
    // A column beside the step and the wrap column 0 must both differ from the flat red 127.
    EXPECT_NE(texture.texels[7 * 3], 127);
    EXPECT_NE(texture.texels[0], 127);
}

// Row r of the texture takes colour row r and the alpha picture's green; r is held at 1 or
// more, so row 0 stays transparent black and row 1 shows the alpha of the picture's last row.
TEST_F(LoaderTest, AlphaTextureLeavesRowZeroClearAndShiftsTheLastAlphaRowUp) {
    const jpegref::Image colour = jpegref::makePhotoImage(16, 16, 3, 7);
    jpegref::Image alpha = solidImage(16, 16, 3, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Green 16 * y + x gives each texel its own alpha, from 0 at the top-left to 255 at
            // the bottom-right, so any shifted row shows.
            alpha.pixels[(y * 16 + x) * 3 + 1] = uint8_t(16 * y + x); // green carries the alpha
        }
    }
    writeScrambledJpeg(path("meshes/LEAFBLEND.JPG"), colour);
    writeScrambledJpeg(path("meshes/alphaLEAFBLEND.JPG"), alpha);
    ctx.loadTextureWithAlpha("meshes/LEAFBLEND.JPG", "meshes/alphaLEAFBLEND.JPG", 30);

    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = decodeTopDown(path("meshes/LEAFBLEND.JPG"), w, h);
    const std::vector<uint8_t> a = decodeTopDown(path("meshes/alphaLEAFBLEND.JPG"), w, h);
    const textest::TextureImage texture = readTexture(ctx.textureNames[30], GL_RGBA);
    ASSERT_EQ(texture.width, 16);
    ASSERT_EQ(texture.height, 16);
    for (int x = 0; x < 16; ++x) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(texture.texels[x * 4 + c], 0) << "row 0, x " << x;
        }
    }
    for (int r = 1; r < 16; ++r) {
        // For r = 1 the colour comes from picture row 14 but the alpha from row 15; from r = 2 on,
        // both come from row 15 - r, so r = 15 reads row 0 for both.
        const int colourRow = 15 - r;              // picture row shown in texture row r
        const int alphaRow = r == 1 ? 15 : 15 - r; // row 1 takes the picture's last row
        for (int x = 0; x < 16; ++x) {
            const uint8_t* texel = texture.texels.data() + (r * 16 + x) * 4;
            const uint8_t* expected = rgb.data() + (colourRow * 16 + x) * 3;
            ASSERT_EQ(texel[0], expected[0]) << r << "," << x;
            ASSERT_EQ(texel[1], expected[1]) << r << "," << x;
            ASSERT_EQ(texel[2], expected[2]) << r << "," << x;
            // Alpha is compared with the green byte, offset 1, of the decoded alpha picture.
            ASSERT_EQ(texel[3], a[(alphaRow * 16 + x) * 3 + 1]) << r << "," << x;
        }
    }
    ASSERT_EQ(ctx.loadReport.size(), 1u); // the alpha picture is not reported
    EXPECT_EQ(ctx.loadReport[0].name, "meshes/LEAFBLEND.JPG");
    EXPECT_EQ(textest::progressSteps(), std::vector<double>{0.1});
}

TEST_F(LoaderTest, AlphaPictureLargerThanTheColourPictureSizesTheTextureAndStaysInBounds) {
    writeScrambledJpeg(path("small.jpg"), solidImage(8, 8, 3, 200));
    writeScrambledJpeg(path("large_alpha.jpg"), solidImage(24, 16, 3, 100));
    // The colour picture is 8 x 8 and the alpha picture 24 x 16; the texture takes the alpha
    // picture's size.
    ctx.loadTextureWithAlpha(path("small.jpg").c_str(), path("large_alpha.jpg").c_str(), 31);
    const textest::TextureImage texture = readTexture(ctx.textureNames[31], GL_RGBA);
    ASSERT_EQ(texture.width, 24);
    ASSERT_EQ(texture.height, 16);
    // The texel at x 3, row 2 lies inside the colour picture; the one at x 20, row 12 lies outside
    // it but inside the alpha picture.
    const uint8_t* inside = texture.texels.data() + (2 * 24 + 3) * 4;
    const uint8_t* outside = texture.texels.data() + (12 * 24 + 20) * 4;
    EXPECT_NEAR(inside[0], 200, 1);
    EXPECT_NEAR(inside[3], 100, 1);
    EXPECT_EQ(outside[0], 0); // no colour there
    // The alpha still reaches where no colour does.
    EXPECT_NEAR(outside[3], 100, 1);
}

TEST_F(LoaderTest, RenderTexturesStartBlack) {
    // Both sizes reuse slot 40, and each pass reads back the texture it just made.
    for (int size : {128, 256}) {
        ctx.createRenderTexture(40, size, size);
        const textest::TextureImage texture = readTexture(ctx.textureNames[40], GL_RGB);
        EXPECT_EQ(texture.width, size);
        EXPECT_EQ(texture.height, size);
        EXPECT_TRUE(std::all_of(texture.texels.begin(), texture.texels.end(),
                                [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(filter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    }
    // Render textures add no report entry.
    EXPECT_TRUE(ctx.loadReport.empty());
}

TEST_F(LoaderTest, FilmTextureGoesToItsFixedSlot) {
    // The film loader takes a fixed relative path, found here because the fixture made the scratch
    // directory the working directory.
    writeScrambledJpeg(path("textures/superfilm3.jpg"), solidImage(32, 32, 3, 128));
    ctx.loadFilmTexture();
    ASSERT_NE(ctx.textureNames[kFilmTextureSlot], 0u);
    EXPECT_EQ(ctx.loadReport.at(0).name, "textures/superfilm3.jpg");
    EXPECT_EQ(ctx.loadReport.at(0).slot, kFilmTextureSlot);
}

TEST_F(LoaderTest, WindowCopyTakesSixHundredRowsWhateverHeightIsPassed) {
    ctx.createRenderTexture(41, 1024, 1024);
    // The back buffer is cleared to white and made the read source, so copied texels read 255 and
    // untouched ones keep the render texture's starting black.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glReadBuffer(GL_BACK);
    // Width 800 is passed with height 300, yet rows up to 599 are copied and row 600 is not, while
    // column 800 stays black.
    copyFramebufferToTexture(ctx.textureNames[41], 800, 300);
    const textest::TextureImage texture = readTexture(ctx.textureNames[41], GL_RGB);
    auto texel = [&](int x, int y) { return texture.texels[(size_t(y) * 1024 + x) * 3]; };
    EXPECT_EQ(texel(0, 0), 255);
    EXPECT_EQ(texel(799, 599), 255);
    EXPECT_EQ(texel(800, 0), 0);
    EXPECT_EQ(texel(0, 600), 0);

    // Other widths copy exactly width x height.
    ctx.createRenderTexture(42, 256, 256);
    // With width 128 the copy covers exactly 128 x 64: texel (127, 63) is white and (0, 64) stays
    // black.
    copyFramebufferToTexture(ctx.textureNames[42], 128, 64);
    const textest::TextureImage small = readTexture(ctx.textureNames[42], GL_RGB);
    EXPECT_EQ(small.texels[(63 * 256 + 127) * 3], 255);
    EXPECT_EQ(small.texels[(64 * 256 + 0) * 3], 0);
}

TEST_F(LoaderTest, UploadRgbTextureTakesTightlyPackedRows) {
    const int w = 5, h = 3;
    // Five RGB pixels make 15-byte rows, which are not 4-aligned; values i * 7 wrap past 255 (i =
    // 37 gives 3), and the read-back must equal the input byte for byte.
    std::vector<uint8_t> pixels(w * h * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t(i * 7);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    uploadRgbTexture(name, w, h, pixels.data());
    EXPECT_EQ(readTexture(name, GL_RGB).texels, pixels);
    glDeleteTextures(1, &name);
}

// A failed load shows the box (on stderr without a display) and ends the process with code 0
// before anything else is loaded.
TEST_F(LoaderTest, FailuresShowTheFileAndEndTheProgram) {
    // The threadsafe style runs each death-test child as a fresh run of the test binary instead of
    // forking this already set-up process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 64 bytes of 0x42 are scrambled like real assets, so the loader gets past the scrambling and
    // meets data that is not a JPEG.
    std::vector<uint8_t> junk(64, 0x42);
    scrambleBytes(junk.data(), junk.size(), assetScrambleMask);
    // The file is written by relative name into the working directory, the scratch directory,
    // where the loads below look for it.
    std::FILE* f = std::fopen("junk.jpg", "wb");
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
    writeScrambledJpeg(path("good.jpg"), solidImage(8, 8, 3, 1));

    struct Case {
        const char* what;
        std::function<void()> load;
        const char* expected;
    };
    // Each expected text is a regular expression, so the brackets are escaped; a missing texture
    // shows [Jpg] while the other failures show [Jpg !], each followed by the file name.
    const Case cases[] = {
        {"missing texture", [&] { ctx.loadTexture("missing.jpg", 1); }, "\\[Jpg\\]\nmissing.jpg"},
        {"corrupt texture", [&] { ctx.loadTexture("junk.jpg", 1); }, "\\[Jpg !\\]\njunk.jpg"},
        {"missing normal map", [&] { ctx.loadNormalMap("missing.jpg", 1); },
         "\\[Jpg !\\]\nmissing.jpg"},
        {"missing colour", [&] { ctx.loadTextureWithAlpha("missing.jpg", "good.jpg", 1); },
         "\\[Jpg !\\]\nmissing.jpg"},
        {"corrupt alpha", [&] { ctx.loadTextureWithAlpha("good.jpg", "junk.jpg", 1); },
         "\\[Jpg !\\]\njunk.jpg"},
    };
    for (const Case& c : cases) {
        // If a load returned instead of ending the process, the child would print loaded on, load
        // good.jpg and exit with 3, which fails the code-0 check.
        EXPECT_EXIT(
            {
                c.load();
                std::fprintf(stderr, "loaded on\n");
                ctx.loadTexture("good.jpg", 2);
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), c.expected)
            << c.what;
    }
}

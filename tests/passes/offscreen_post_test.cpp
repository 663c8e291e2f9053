// The offscreen buffer, the glow feedback chain and the film grain on real GL.
#include "passes_fixture.h"

#include "math/random.h"
#include "render/effects.h"
#include "render/post_effects.h"

#include <cmath>
#include <utility>

using passtest::makeTexture;
using passtest::PassTest;
using passtest::readTexture;
using testgl::readPixel;

namespace {

// Reads the capability from whichever GL context is current, so the answer depends on whether the
// window or the offscreen context was selected last.
bool isEnabled(GLenum cap) {
    return glIsEnabled(cap) == GL_TRUE;
}

// The threadsafe style runs this test alone in a fresh copy of the binary, so the child starts
// with no GL context current. It expects a normal exit with status 0 and the quoted text on
// stderr, not a crash.
TEST(OffscreenBufferDeath, NoCurrentContextEndsTheProcessWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RenderTarget target;
            createOffscreenBuffer(target);
        },
        ::testing::ExitedWithCode(0), "no window context is current");
}

TEST_F(PassTest, OffscreenBufferHasItsOwnStateSharedTexturesAndTheScreenSizeStorage) {
    const RenderTarget& t = target();
    EXPECT_NE(t.bufferRC, t.windowRC);
    EXPECT_EQ(t.windowRC, platformCurrentGlContext());
    // The window context's state was reset when the buffer was made.
    EXPECT_FALSE(isEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(isEnabled(GL_DITHER));

    // The texture is made while the window context is current; filling it from the offscreen side
    // and reading it back from the window checks that the two contexts share texture names.
    const GLuint shared = makeTexture(4, 0, 0, 0);
    // Blend is turned on in the window context only. It must read as disabled after the switch and
    // as enabled again after restoring.
    glEnable(GL_BLEND);
    selectOffscreenBuffer(t);
    EXPECT_FALSE(isEnabled(GL_BLEND)); // separate state
    // The offscreen context keeps its own viewport, so it is set explicitly before the green clear
    // that the corner read and the texture copy depend on.
    glViewport(0, 0, kScreenWidth, kScreenHeight);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Puts the clear colour back to black so later tests in this shared context do not inherit
    // green.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    GLint stencilBits = 0, depthBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // The offscreen buffer is expected to carry an 8-bit stencil and a 24-bit depth buffer.
    EXPECT_EQ(stencilBits, 8);
    EXPECT_EQ(depthBits, 24);
    // Every pass reads the lower-left 800 x 600 at most, and that is what the storage holds.
    unsigned char corner[4] = {};
    glReadPixels(799, 599, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(corner[1], 255) << "the buffer reaches 800 x 600";
    glBindTexture(GL_TEXTURE_2D, shared);
    // Copies the lower-left 4 x 4 of the green offscreen image into the shared texture, so its
    // texel (2, 2) must read 255 in green from the window.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 4, 4);

    // Besides reloading the projection, this makes the window context current again, which the
    // next assertion checks.
    restoreWindowProjection(ctx, t);
    EXPECT_EQ(t.windowRC, platformCurrentGlContext());
    EXPECT_TRUE(isEnabled(GL_BLEND));
    EXPECT_EQ(readPixel(1, 1).g, 0) << "the window never saw the offscreen clear";
    EXPECT_EQ(readTexture(shared).at(2, 2)[1], 255) << "the copy is visible from the window";
    // The window context outlives this test, so the blend state and the texture are cleaned up
    // here.
    glDisable(GL_BLEND);
    glDeleteTextures(1, &shared);
}

TEST_F(PassTest, RestoreWindowProjectionLoadsTheScenePerspective) {
    // With these settings the expected field of view is 90 degrees, so f = 1 / tan(45 degrees) =
    // 1. Both [0] and [5] are expected to equal f.
    ctx.fovAdjust = 15.0;
    ctx.nearPlane = 2.0;
    ctx.farPlane = 50.0;
    selectOffscreenBuffer(target());
    glMatrixMode(GL_MODELVIEW);
    // This translation is applied in the offscreen context's modelview. After restoring, the
    // window's modelview must still be identity.
    glTranslatef(1, 2, 3);
    restoreWindowProjection(ctx, target());
    GLfloat projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    const double f = 1.0 / std::tan(45.0 * 3.14159265358979 / 180.0); // fov 90
    EXPECT_NEAR(projection[0], f, 1e-5);
    EXPECT_NEAR(projection[5], f, 1e-5);
    // With near 2 and far 50 the expected terms are -(52 / 48) = -1.0833 and -(200 / 48) =
    // -4.1667.
    EXPECT_NEAR(projection[10], -(50.0 + 2.0) / (50.0 - 2.0), 1e-5);
    EXPECT_NEAR(projection[14], -2.0 * 50.0 * 2.0 / (50.0 - 2.0), 1e-5);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, the only ones where i % 5 ==
        // 0.
        EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f);
    }
}

// Glow: 128 x 128 work texture holding the last result, a uniform source.
class GlowTest : public PassTest {
protected:
    static constexpr int32_t kSource = 40;
    static constexpr int32_t kWork = 41;
    static constexpr int32_t kHalve = 300; // fragment-only effect: decal x 0.5

    void SetUp() override {
        PassTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The source is a uniform 64 x 64 red of 200. The 128 x 128 work texture starts as blue
        // 100, so each channel shows which input reached a pixel.
        source = makeTexture(64, 200, 0, 0);
        work = makeTexture(128, 0, 0, 100);
        setSlot(kSource, source);
        setSlot(kWork, work);
        // The halving shader goes into effect slot kHalve, so each effect pass should halve every
        // channel: 200, then 100, then 50.
        loadFragmentEffect(ctx,
                           passtest::writeSource("fragment_halve.glsl", R"(#version 120
uniform sampler2D decal;
void main() { gl_FragColor = texture2D(decal, gl_TexCoord[0].st) * 0.5; }
)")
                               .c_str(),
                           kHalve);
    }
    void TearDown() override {
        PassTest::TearDown();
        glDeleteTextures(1, &source);
        glDeleteTextures(1, &work);
    }

    // Runs the feedback, checks that it leaves depth testing on and the fragment profile off, then
    // returns to the window context before reading the work texture.
    passtest::TextureImage glow(double alpha, int32_t passes) {
        runGlowFeedback(ctx, target(), kSource, kWork, 128, alpha, passes, kHalve);
        EXPECT_TRUE(isEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(gpuIsProfileEnabled(kGpuProfileFragment));
        restoreWindowProjection(ctx, target());
        return readTexture(work);
    }

    GLuint source = 0;
    GLuint work = 0;
};

TEST_F(GlowTest, AlphaBlendsTheSourceOverTheShrunkenLastResult) {
    struct Case {
        double alpha;
        int centreRed, centreBlue; // blended feedback, no effect pass
    };
    for (const Case& c : {Case{1.0, 200, 0}, Case{0.0, 0, 100}, Case{0.5, 100, 50}}) {
        SCOPED_TRACE(c.alpha);
        // The previous case overwrote the work texture, so it is refilled with blue 100 before
        // each alpha.
        glBindTexture(GL_TEXTURE_2D, work);
        std::vector<unsigned char> blue(128 * 128 * 3);
        for (size_t i = 2; i < blue.size(); i += 3) {
            blue[i] = 100;
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 128, 128, GL_RGB, GL_UNSIGNED_BYTE, blue.data());
        // With zero passes no effect runs, so the centre shows only the blend: alpha 0.5 gives 200
        // x 0.5 = 100 red and 100 x 0.5 = 50 blue.
        const passtest::TextureImage image = glow(c.alpha, 0);
        EXPECT_NEAR(image.at(64, 64)[0], c.centreRed, 2);
        EXPECT_NEAR(image.at(64, 64)[2], c.centreBlue, 2);
        // The shrunken last result leaves a cleared rim that only the source covers.
        EXPECT_NEAR(image.at(0, 0)[2], 0, 2);
        EXPECT_NEAR(image.at(127, 64)[0], c.centreRed, 2);
    }
}

TEST_F(GlowTest, EachPassAppliesTheEffectOnceMore) {
    // Alpha 1: the source replaces the last result, then every pass halves it.
    for (auto [passes, red] : {std::pair{0, 200}, std::pair{1, 100}, std::pair{2, 50}}) {
        SCOPED_TRACE(passes);
        EXPECT_NEAR(glow(1.0, passes).at(64, 64)[0], red, 2);
    }
}

TEST_F(GlowTest, ScreenCopySize800ShowsOnlyTheScreenPartOfTheSource) {
    // Left half of the source red, right half green: the 800-wide screen part (0.78125) of the
    // texture spreads the boundary at u = 0.5 to 64 px + 0.5 / 0.78125 of the view.
    std::vector<unsigned char> texels(64 * 64 * 3, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Texels with x below 32 get red 255, the rest get green 255, so the boundary sits at
            // u = 0.5.
            texels[3 * (y * 64 + x) + (x < 32 ? 0 : 1)] = 255;
        }
    }
    glBindTexture(GL_TEXTURE_2D, source);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // Counts the columns in row 64 whose red is above half.
    const auto redColumns = [&](const passtest::TextureImage& image) {
        int columns = 0;
        for (int x = 0; x < 128; ++x) {
            columns += image.at(x, 64)[0] > 128;
        }
        return columns;
    };
    // The fixture's default screenCopySize is 512, and with it the red half covers 64 of the 128
    // columns.
    const int whole = redColumns(glow(1.0, 0));
    ctx.screenCopySize = 800;
    const int screen = redColumns(glow(1.0, 0));
    EXPECT_NEAR(whole, 64, 2);
    EXPECT_NEAR(screen, 82, 3); // 128 x 0.5 / 0.78125 = 81.9, the glow view is mirrored in x
}

// A uniform source stays uniform through every shipped glow effect. The two glow blurs that the
// scenes stack on their screen copies compress a bright field (two passes take a red of 200 down
// to about 64, hue kept: blue stays 0) so that the composite does not clip it pale.
TEST_F(GlowTest, ShippedGlowEffectsCompileAndKeepAUniformImageUniform) {
    struct Case {
        const char* name;
        int red;
    };
    // Both plain blurs are expected to take the uniform 200 down to 64 in two passes. The
    // anisotropic blur and the depth-of-field effect are expected to leave it at 200.
    const Case cases[] = {{"fragment_Blur256.cpp", 64},
                          {"fragment_Blur_circular.cpp", 64},
                          {"fragment_Blur256_anisotropic.cpp", 200},
                          {"fragment_Depthfield2.cpp", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(TV_SOURCE_DIR) + "/data/cgeffects/" + c.name;
        // Each shipped effect replaces the halving shader in slot kHalve, so the same glow call
        // now runs that effect.
        loadFragmentEffect(ctx, path.c_str(), kHalve);
        // A program name of 0 in the slot would mean the effect did not compile.
        ASSERT_NE(ctx.cgPrograms[kHalve], 0);
        runGlowFeedback(ctx, target(), kSource, kWork, 128, 1.0, 2, kHalve);
        restoreWindowProjection(ctx, target());
        const passtest::TextureImage image = readTexture(work);
        // One centre point and two points near the edges; all must match, so the effect must not
        // darken or tint the border.
        for (auto [x, y] : {std::pair{64, 64}, std::pair{10, 100}, std::pair{120, 5}}) {
            EXPECT_NEAR(image.at(x, y)[0], c.red, 2);
            EXPECT_NEAR(image.at(x, y)[2], 0, 2);
        }
    }
}

// Grain over a blue window with a grey film texture.
class GrainTest : public PassTest {
protected:
    void SetUp() override {
        PassTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // An 8 x 8 film of grey 100 in all channels, so any red seen in the window can only come
        // from the grain.
        film = makeTexture(8, 100, 100, 100);
        setSlot(kFilmTextureSlot, film);
        restoreWindowProjection(ctx, target());
        // A clear blue of 0.4 reads back as 102 in 8 bits. It is the value a transparent grain
        // leaves unchanged.
        glClearColor(0.0f, 0.0f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Depth testing is switched on here so the test can check that each grain draw turns it
        // off.
        glEnable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        PassTest::TearDown();
        glDisable(GL_BLEND);
        glDeleteTextures(1, &film);
    }
    GLuint film = 0;
};

TEST_F(GrainTest, AlphaIsClampedAndBlendingIsLeftOn) {
    struct Case {
        const char* name;
        void (*draw)(DemoContext&);
        int red, blue;
    };
    // Alpha -0.3 clamps to 0 and leaves the window blue 102. Alpha 1.7 clamps to 1, and grey 100
    // replaces it. The additive variant adds 100 to the 102 already there, giving 202 blue. Alpha
    // -2 clamps to 0 and adds nothing.
    const Case cases[] = {
        {"transparent below 0", [](DemoContext& c) { drawGrain(-0.3, c); }, 0, 102},
        {"opaque above 1", [](DemoContext& c) { drawGrain(1.7, c); }, 100, 100},
        {"scaled, opaque", [](DemoContext& c) { drawGrainScaled(1.7, 0.5, c); }, 100, 100},
        {"additive adds", [](DemoContext& c) { drawGrainAdditive(1.7, 0.5, c); }, 100, 202},
        {"additive below 0", [](DemoContext& c) { drawGrainAdditive(-2.0, 0.0, c); }, 0, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClearColor(0.0f, 0.0f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        c.draw(ctx);
        EXPECT_TRUE(isEnabled(GL_BLEND));
        EXPECT_FALSE(isEnabled(GL_DEPTH_TEST));
        // The corner and centre points check that the grain covers the whole window, not just its
        // middle.
        for (auto [x, y] : {std::pair{2, 2}, std::pair{width() / 2, height() / 2},
                            std::pair{width() - 3, height() - 4}}) {
            const testgl::Rgba p = readPixel(x, y);
            EXPECT_NEAR(p.r, c.red, 2);
            EXPECT_NEAR(p.b, c.blue, 2);
        }
    }
    // The last case leaves the clear colour blue, so it is reset for later tests sharing the
    // context.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(GrainTest, EachVariantTakesThreeRandomDraws) {
    // Nine draws are thrown away, so the tenth value from seed 1234 is what should follow three
    // draws from each of the three variants.
    seedRandom(1234);
    for (int i = 0; i < 9; ++i) {
        randomInt();
    }
    const int tenth = randomInt();
    seedRandom(1234);
    drawGrain(0.5, ctx);
    drawGrainScaled(0.5, 1.0, ctx);
    drawGrainAdditive(0.5, 1.0, ctx);
    EXPECT_EQ(randomInt(), tenth);
}

} // namespace

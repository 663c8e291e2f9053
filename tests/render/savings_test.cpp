// The pipeline's savings on real GL: draws that change no pixel are not sent (and only those),
// the wavy strip in one pass and the merged composite give the picture of drawing them the old
// way, and with one primitive pair instead of one per row or layer.
#define GL_GLEXT_PROTOTYPES 1
#include "framework/demo_context.h"
#include "render/composite.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
#include "render/primitives.h"
#include "render/texture_coverage.h"
#include "support/gl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using testgl::GlTest;

namespace {

struct Picture {
    std::vector<unsigned char> rgb;
};

Picture readPicture(int width, int height) {
    Picture p;
    p.rgb.resize(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return p;
}

struct Difference {
    int largest = 0;
    double identical = 1.0; // share of channel values that are equal
};

Difference compare(const Picture& a, const Picture& b) {
    Difference d;
    size_t same = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const int delta = std::abs(int(a.rgb[i]) - int(b.rgb[i]));
        d.largest = std::max(d.largest, delta);
        same += delta == 0 ? 1 : 0;
    }
    d.identical = a.rgb.empty() ? 1.0 : double(same) / double(a.rgb.size());
    return d;
}

// A texture with detail at every scale, so that a texture coordinate off by a texel shows.
GLuint patternTexture(int size, unsigned seed) {
    std::vector<unsigned char> texels(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned h = (static_cast<unsigned>(x) * 73856093u) ^
                         (static_cast<unsigned>(y) * 19349663u) ^ (seed * 83492791u);
            h ^= h >> 13;
            unsigned char* t = &texels[3 * (static_cast<size_t>(y) * size + x)];
            t[0] = static_cast<unsigned char>((x * 255) / size);
            t[1] = static_cast<unsigned char>((y * 255) / size);
            t[2] = static_cast<unsigned char>(h & 0xff);
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    return name;
}

// Counts what a draw sends down the pipeline.
template <typename Draw> GLuint primitivesOf(Draw draw) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

class SavingsTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        pipelineSavings = PipelineSavings{};
        glMatrixMode(GL_PROJECTION);
        glOrtho(-1.5, 1.5, -1.5, 1.5, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
    }
    void TearDown() override {
        pipelineSavings = PipelineSavings{};
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_FOG);
        glDisable(GL_DEPTH_TEST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glColor4f(1, 1, 1, 1);
        GlTest::TearDown();
    }

    // Clears to a mid grey with some colour, so that adding, multiplying and replacing all show.
    void clearToGrey() {
        glClearColor(0.4f, 0.5f, 0.6f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }
};

TEST_F(SavingsTest, OnlyDrawsThatChangeNoPixelAreSkipped) {
    const GLuint texture = patternTexture(64, 1);
    struct Case {
        const char* name;
        GLenum src, dst;
        float colour[4];
        void (*extra)();
        bool skipped;
    };
    const Case cases[] = {
        {"additive black", GL_ONE, GL_ONE, {0, 0, 0, 1}, nullptr, true},
        {"additive negative clamps to black", GL_ONE, GL_ONE, {-0.3f, 0, -1, 1}, nullptr, true},
        {"additive faint blue", GL_ONE, GL_ONE, {0, 0, 0.01f, 1}, nullptr, false},
        {"alpha blend at alpha 0",
         GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA,
         {1, 1, 1, 0},
         nullptr,
         true},
        {"alpha blend at alpha 0.01",
         GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA,
         {1, 1, 1, 0.01f},
         nullptr,
         false},
        {"additive alpha at alpha 0", GL_SRC_ALPHA, GL_ONE, {1, 1, 1, 0}, nullptr, true},
        {"darkening by black", GL_ZERO, GL_ONE_MINUS_SRC_COLOR, {0, 0, 0, 1}, nullptr, true},
        {"multiplying by black blackens", GL_ZERO, GL_SRC_COLOR, {0, 0, 0, 1}, nullptr, false},
        {"screen blend of black", GL_ONE, GL_ONE_MINUS_SRC_COLOR, {0, 0, 0, 1}, nullptr, true},
        {"blending off writes black",
         GL_ONE,
         GL_ONE,
         {0, 0, 0, 1},
         [] { glDisable(GL_BLEND); },
         false},
        {"depth writes count",
         GL_ONE,
         GL_ONE,
         {0, 0, 0, 1},
         [] { glEnable(GL_DEPTH_TEST); },
         false},
        {"depth test without writes",
         GL_ONE,
         GL_ONE,
         {0, 0, 0, 1},
         [] {
             glEnable(GL_DEPTH_TEST);
             glDepthMask(GL_FALSE);
         },
         true},
        {"texture added to the colour",
         GL_ONE,
         GL_ONE,
         {0, 0, 0, 1},
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); },
         false},
        {"black fog",
         GL_ONE,
         GL_ONE,
         {0, 0, 0, 1},
         [] {
             const float black[4] = {0, 0, 0, 1};
             glFogfv(GL_FOG_COLOR, black);
             glEnable(GL_FOG);
         },
         true},
        {"red fog",
         GL_ONE,
         GL_ONE,
         {0, 0, 0, 1},
         [] {
             const float red[4] = {1, 0, 0, 1};
             glFogi(GL_FOG_MODE, GL_LINEAR);
             glFogf(GL_FOG_START, -10.0f);
             glFogf(GL_FOG_END, 0.5f);
             glFogfv(GL_FOG_COLOR, red);
             glEnable(GL_FOG);
         },
         false},
        {"skipping switched off",
         GL_ONE,
         GL_ONE,
         {0, 0, 0, 1},
         [] { pipelineSavings.skipInvisibleDraws = false; },
         false},
    };
    const double angle = 0.0, size = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToGrey();
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_BLEND);
        glBlendFunc(c.src, c.dst);
        glColor4fv(c.colour);
        if (c.extra != nullptr) {
            c.extra();
        }
        const Picture before = readPicture(width(), height());
        const GLuint sent = primitivesOf([&] { drawBillboard(&angle, &size, &size); });
        EXPECT_EQ(sent == 0, c.skipped);
        if (c.skipped) {
            // Sound: drawn after all, it would have left every pixel as it was.
            pipelineSavings.skipInvisibleDraws = false;
            glLoadIdentity();
            drawBillboard(&angle, &size, &size);
            EXPECT_EQ(compare(before, readPicture(width(), height())).largest, 0);
        }
        pipelineSavings = PipelineSavings{};
        glDisable(GL_FOG);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glDeleteTextures(1, &texture);
}

TEST_F(SavingsTest, WavyStripInOnePassMatchesItsRows) {
    const GLuint texture = patternTexture(256, 2);
    std::vector<float> samples(512);
    unsigned seed = 7;
    for (float& s : samples) {
        seed = seed * 1103515245u + 12345u;
        s = static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f * 0.1f;
    }
    struct Case {
        int size, first, last, period;
        double amplitude, sx, sy;
    };
    // The logo scene's strips, a screen-copy extent and a short strip with wide swings.
    const Case cases[] = {{512, 1, 30, 2, 0.9, 1.3, 1.3},
                          {512, 50, 150, 20, 6.3, 0.75, 0.9},
                          {512, 50, 150, 3000, 3.75, 0.75, 0.9},
                          {800, 0, 400, 5, 1.5, 1.2, 1.0},
                          {40, 0, 39, 1, 2.0, 1.0, 1.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " period " + std::to_string(c.period));
        Picture pictures[2];
        GLuint primitives[2] = {0, 0};
        for (int onePass = 0; onePass < 2; ++onePass) {
            pipelineSavings.singlePassWavyStrip = onePass == 1;
            clearToGrey();
            glLoadIdentity();
            glTranslatef(0.05f, -0.02f, 0.0f);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glColor4f(0.9f, 0.7f, 1.0f, 0.8f);
            primitives[onePass] = primitivesOf([&] {
                drawWavyScreenStrip(c.size, &c.sx, &c.sy, samples.data(), c.first, c.last,
                                    &c.amplitude, c.period);
            });
            pictures[onePass] = readPicture(width(), height());
        }
        EXPECT_EQ(primitives[0], static_cast<GLuint>(c.size - 1)) << "a quad per band";
        const Difference d = compare(pictures[0], pictures[1]);
        EXPECT_LE(d.largest, 2);
        EXPECT_GT(d.identical, 0.995) << d.identical;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glDeleteTextures(1, &texture);
}

// Away from its edges the strip is one quad: inside a scissor box within every row nothing else
// is sent. Next to a scissor box that the strip's edges cross it goes back to its rows.
TEST_F(SavingsTest, WavyStripInteriorIsOneQuad) {
    const GLuint texture = patternTexture(64, 6);
    std::vector<float> samples(64, 0.05f);
    const double sx = 1.0, sy = 1.0, amplitude = 1.0;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_SCISSOR_TEST);
    auto sent = [&] {
        return primitivesOf(
            [&] { drawWavyScreenStrip(64, &sx, &sy, samples.data(), 0, 63, &amplitude, 2); });
    };
    glScissor(200, 150, 400, 300); // well inside: the strip spans about 520 x 400 pixels
    EXPECT_EQ(sent(), 1u);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 200) << "the caller's scissor box is kept";
    EXPECT_EQ(box[3], 300);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glScissor(0, 0, 800, 600);
    EXPECT_GT(sent(), 63u) << "rows where the edges run";
    glDisable(GL_SCISSOR_TEST);
    glDeleteTextures(1, &texture);
}

TEST_F(SavingsTest, MergedCompositeAddsLayersAsDrawingThemOneByOne) {
    DemoContext& ctx = demoContext;
    const int32_t slots[3] = {70, 71, 72};
    ctx.textureNames[slots[0]] = patternTexture(1024, 3);
    ctx.textureNames[slots[1]] = patternTexture(128, 4);
    ctx.textureNames[slots[2]] = patternTexture(128, 5);
    auto layer = [&](int32_t slot, double r, double g, double b, double a, double s, int32_t copy,
                     LayerBlend blend) {
        CompositeLayer l;
        l.texture = slot;
        l.red = r;
        l.green = g;
        l.blue = b;
        l.alpha = a;
        l.sx = l.sy = s;
        l.copySize = copy;
        l.blend = blend;
        return l;
    };
    struct Case {
        const char* name;
        std::vector<CompositeLayer> layers;
        GLuint mergedPrimitives;
    };
    const Case cases[] = {
        {"the logo's copy and glows",
         {layer(slots[0], 0.7, 0.7, 0.7, 1, 1.3, 800, LayerBlend::Add),
          layer(slots[1], 0.6, 0.6, 0.6, 1, 1.3, 0, LayerBlend::Add),
          layer(slots[2], 0.4, 0.5, 0.65, 1, 1.3, 0, LayerBlend::Add)},
         1},
        {"colours above 1 clamp per layer",
         {layer(slots[0], 1.3, 0.2, 2.0, 1, 1.3, 800, LayerBlend::Add),
          layer(slots[1], 1.3, 1.3, 1.3, 1, 1.3, 0, LayerBlend::Add)},
         1},
        {"alpha-weighted and smaller layers",
         {layer(slots[0], 1, 1, 1, 0.37, 1.3, 800, LayerBlend::AddAlpha),
          layer(slots[1], 0.5, 0.9, 0.2, 1, 0.8, 0, LayerBlend::Add),
          layer(slots[2], 0.3, 0.3, 0.9, 0.6, 1.1, 512, LayerBlend::AddAlpha)},
         1},
        {"black layers are left out",
         {layer(slots[0], 0, 0, 0, 1, 1.3, 800, LayerBlend::Add),
          layer(slots[1], 0.6, 0.6, 0.6, 1, 1.3, 0, LayerBlend::Add),
          layer(slots[2], 0, 0, 0, 1, 1.3, 0, LayerBlend::Add)},
         1},
        {"nothing but black", {layer(slots[0], 0, 0, 0, 1, 1.3, 800, LayerBlend::Add)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pictures[2];
        GLuint primitives[2] = {0, 0};
        GLint bound[2] = {0, 0};
        for (int merged = 0; merged < 2; ++merged) {
            pipelineSavings.mergedComposite = merged == 1;
            pipelineSavings.skipInvisibleDraws = merged == 1;
            clearToGrey();
            glLoadIdentity();
            glTranslatef(0.03f, 0.01f, 0.0f);
            primitives[merged] = primitivesOf([&] {
                drawCompositeLayers(ctx, c.layers.data(), static_cast<int32_t>(c.layers.size()));
            });
            pictures[merged] = readPicture(width(), height());
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[merged]);
        }
        EXPECT_EQ(primitives[0], static_cast<GLuint>(c.layers.size()));
        EXPECT_EQ(primitives[1], c.mergedPrimitives);
        EXPECT_EQ(bound[0], bound[1]) << "the last layer's texture is left bound";
        const Difference d = compare(pictures[0], pictures[1]);
        EXPECT_LE(d.largest, 1);
        EXPECT_GT(d.identical, 0.99) << d.identical;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    for (int32_t slot : slots) {
        glDeleteTextures(1, &ctx.textureNames[slot]);
        ctx.textureNames[slot] = 0;
    }
}

// A soft blob with faint speckles on a black ground, like the cloud sprites.
std::vector<unsigned char> cloudTexels(int size) {
    std::vector<unsigned char> rgb(static_cast<size_t>(size) * size * 3);
    unsigned seed = 3;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x - 0.45 * size) / (0.22 * size);
            const double dy = (y - 0.55 * size) / (0.15 * size);
            seed = seed * 1664525u + 1013904223u;
            const int v = std::min(255, static_cast<int>(240.0 * std::exp(-(dx * dx + dy * dy))) +
                                            static_cast<int>((seed >> 24) % 3));
            unsigned char* t = &rgb[3 * (static_cast<size_t>(y) * size + x)];
            t[0] = static_cast<unsigned char>(v);
            t[1] = static_cast<unsigned char>(v * 3 / 4);
            t[2] = static_cast<unsigned char>(v / 2);
        }
    }
    return rgb;
}

GLuint fragmentsOf(const std::function<void()>& draw) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    draw();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint count = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    glDeleteQueries(1, &query);
    return count;
}

// Billboards and quads cut to their texture's coverage give the picture of the whole quad, with
// fewer fragments; black fog folded into a billboard's colour gives the picture of fogging it.
// Where the state lets dark fragments change something, the whole quad is drawn.
TEST_F(SavingsTest, CoveredQuadsKeepThePictureWithFewerFragments) {
    constexpr int kSize = 128;
    const std::vector<unsigned char> texels = cloudTexels(kSize);
    const TextureCoverage coverage = measureCoverage(texels.data(), kSize, kSize);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSize, kSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 texels.data());

    struct Case {
        const char* name;
        GLenum src, dst;
        float colour[3];
        bool billboard;
        void (*extra)();
        bool trimmed;
    };
    const Case cases[] = {
        {"additive, faint", GL_ONE, GL_ONE, {0.2f, 0.1f, 0.05f}, true, nullptr, true},
        {"additive, very faint", GL_ONE, GL_ONE, {0.03f, 0.03f, 0.03f}, true, nullptr, true},
        {"additive, full colour", GL_ONE, GL_ONE, {1.0f, 1.0f, 1.0f}, true, nullptr, false},
        {"additive alpha", GL_SRC_ALPHA, GL_ONE, {0.1f, 0.1f, 0.1f}, true, nullptr, true},
        {"darkening", GL_ZERO, GL_ONE_MINUS_SRC_COLOR, {0.1f, 0.1f, 0.1f}, false, nullptr, true},
        {"multiplying", GL_ZERO, GL_SRC_COLOR, {0.5f, 0.5f, 0.5f}, false, nullptr, false},
        {"black fog on a billboard",
         GL_ONE,
         GL_ONE,
         {0.9f, 0.5f, 0.2f},
         true,
         [] {
             const float black[4] = {0, 0, 0, 1};
             glFogfv(GL_FOG_COLOR, black);
             glFogi(GL_FOG_MODE, GL_EXP);
             glFogf(GL_FOG_DENSITY, 5.0f);
             glEnable(GL_FOG);
         },
         true},
        {"black fog on a tilted quad",
         GL_ONE,
         GL_ONE,
         {0.1f, 0.1f, 0.1f},
         false,
         [] {
             const float black[4] = {0, 0, 0, 1};
             glFogfv(GL_FOG_COLOR, black);
             glFogi(GL_FOG_MODE, GL_EXP2);
             glFogf(GL_FOG_DENSITY, 1.5f);
             glEnable(GL_FOG);
         },
         true},
        {"black fog on a quad through the eye plane",
         GL_ONE,
         GL_ONE,
         {0.1f, 0.1f, 0.1f},
         false,
         [] {
             const float black[4] = {0, 0, 0, 1};
             glFogfv(GL_FOG_COLOR, black);
             glFogi(GL_FOG_MODE, GL_EXP);
             glFogf(GL_FOG_DENSITY, 3.0f);
             glEnable(GL_FOG);
             glTranslatef(0.0f, 0.0f, 0.5f);
         },
         false},
        {"depth writes",
         GL_ONE,
         GL_ONE,
         {0.1f, 0.1f, 0.1f},
         true,
         [] { glEnable(GL_DEPTH_TEST); },
         false},
        {"texture added",
         GL_ONE,
         GL_ONE,
         {0.1f, 0.1f, 0.1f},
         true,
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pictures[2];
        GLuint fragments[2] = {0, 0};
        for (int trim = 0; trim < 2; ++trim) {
            pipelineSavings.trimToCoverage = trim == 1;
            pipelineSavings.foldBillboardFog = trim == 1;
            clearToGrey();
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_BLEND);
            glBlendFunc(c.src, c.dst);
            glColor4f(c.colour[0], c.colour[1], c.colour[2], 0.8f);
            glLoadIdentity();
            glTranslatef(0.1f, -0.05f, -0.55f);
            if (c.extra != nullptr) {
                c.extra();
            }
            fragments[trim] = fragmentsOf([&] {
                if (c.billboard) {
                    const double angle = 25.0, sx = 1.3, sy = 0.9;
                    drawCoveredBillboard(&coverage, &angle, &sx, &sy);
                } else {
                    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
                    glScalef(1.2f, 0.9f, 1.0f);
                    drawCoveredUnitQuad(&coverage);
                }
            });
            pictures[trim] = readPicture(width(), height());
            glDisable(GL_FOG);
            glDisable(GL_DEPTH_TEST);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        const Difference d = compare(pictures[0], pictures[1]);
        EXPECT_LE(d.largest, 1);
        EXPECT_GT(d.identical, 0.999);
        if (c.trimmed) {
            EXPECT_LT(fragments[1], fragments[0] * 0.9);
        } else {
            EXPECT_EQ(fragments[1], fragments[0]);
        }
    }
    pipelineSavings = PipelineSavings{};
    glDeleteTextures(1, &texture);
}

} // namespace

// A grain-like RGBA texture that repeats: speckles in colour and alpha.
GLuint grainTexture(int size) {
    std::vector<unsigned char> texels(static_cast<size_t>(size) * size * 4);
    unsigned seed = 11;
    for (unsigned char& t : texels) {
        seed = seed * 1664525u + 1013904223u;
        t = static_cast<unsigned char>(seed >> 24);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    return name;
}

// The final pass gives the picture of drawing the composite layers, the grain and the layers
// after it one by one, in as few passes as the blend allows, and leaves the state the grain or
// the last layer leaves.
TEST_F(SavingsTest, FinalPassGivesThePictureOfLayersGrainAndLayers) {
    DemoContext& ctx = demoContext;
    const int32_t slots[3] = {70, 71, 72};
    ctx.textureNames[slots[0]] = patternTexture(1024, 3);
    ctx.textureNames[slots[1]] = patternTexture(128, 4);
    ctx.textureNames[slots[2]] = patternTexture(128, 5);
    const uint32_t filmBefore = ctx.textureNames[kFilmTextureSlot];
    ctx.textureNames[kFilmTextureSlot] = grainTexture(64);
    auto layer = [&](int32_t slot, double grey, double s, int32_t copy, LayerBlend blend) {
        CompositeLayer l;
        l.texture = slot;
        l.red = grey;
        l.green = 0.8 * grey;
        l.blue = 1.1 * grey;
        l.alpha = 0.6;
        l.sx = l.sy = s;
        l.copySize = copy;
        l.blend = blend;
        return l;
    };
    auto grain = [](double alpha, double size, bool additive) {
        GrainLayer g;
        g.additive = additive;
        g.alpha = alpha;
        g.size = size;
        g.jitterX = 0.031;
        g.jitterY = -0.017;
        g.angle = 37.0;
        return g;
    };
    const std::vector<CompositeLayer> copyAndGlows = {
        layer(slots[0], 0.7, 1.3, 800, LayerBlend::Add),
        layer(slots[1], 0.6, 1.3, 0, LayerBlend::AddAlpha),
        layer(slots[2], 0.4, 1.1, 0, LayerBlend::Add)};
    const std::vector<CompositeLayer> glows = {layer(slots[1], 0.9, 1.3, 0, LayerBlend::Add),
                                               layer(slots[2], 0.5, 1.3, 0, LayerBlend::Add)};
    struct Case {
        const char* name;
        std::vector<CompositeLayer> before;
        GrainLayer grain;
        std::vector<CompositeLayer> after;
        bool overBlack;
        bool black; // the window is cleared to black first
        GLuint primitives;
    };
    const Case cases[] = {
        {"additive grain over the copy and glows",
         copyAndGlows,
         grain(0.3, 4.5, true),
         {},
         false,
         false,
         1},
        {"alpha grain under added glows", {}, grain(0.4, 3.5, false), glows, false, false, 1},
        {"alpha grain between layers over black", copyAndGlows, grain(0.4, 3.5, false), glows, true,
         true, 1},
        {"alpha grain between layers over a picture: the layers first", copyAndGlows,
         grain(0.4, 3.5, false), glows, false, false, 2},
        {"a grain too small to cover the window is drawn as it is",
         copyAndGlows,
         grain(0.3, 0.5, true),
         {},
         false,
         false,
         2},
        {"full grain", {}, grain(1.0, 3.5, false), glows, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pictures[2];
        GLuint primitives[2] = {0, 0};
        GLint bound[2] = {0, 0};
        GLint blend[2][2] = {{0, 0}, {0, 0}};
        for (int merged = 0; merged < 2; ++merged) {
            pipelineSavings.finalPass = merged == 1;
            if (c.black) {
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
            } else {
                clearToGrey();
            }
            glDisable(GL_DEPTH_TEST);
            // The window's projection and the overlay camera of the scenes.
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(75.0, 1.0, 0.01, 50.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            gluLookAt(0.0, 0.0, 1.675, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
            glTranslatef(0.03f, 0.01f, 0.0f);
            FinalPass pass;
            pass.before = c.before.data();
            pass.beforeCount = static_cast<int32_t>(c.before.size());
            pass.grain = &c.grain;
            pass.after = c.after.data();
            pass.afterCount = static_cast<int32_t>(c.after.size());
            pass.overBlack = c.overBlack;
            primitives[merged] = primitivesOf([&] { drawFinalPass(ctx, pass); });
            pictures[merged] = readPicture(width(), height());
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[merged]);
            glGetIntegerv(GL_BLEND_SRC_RGB, &blend[merged][0]);
            glGetIntegerv(GL_BLEND_DST_RGB, &blend[merged][1]);
        }
        EXPECT_EQ(primitives[1], c.primitives) << "quads drawn as one pass";
        EXPECT_EQ(bound[0], bound[1]);
        EXPECT_EQ(blend[0][0], blend[1][0]);
        EXPECT_EQ(blend[0][1], blend[1][1]);
        // The alpha blend of the grain draw rounds its two products as one; the pass forms the
        // grain's product and leaves the destination's to the blend stage: a level apart at most
        // each, and both show in a few values.
        const Difference d = compare(pictures[0], pictures[1]);
        EXPECT_LE(d.largest, c.grain.additive ? 1 : 2);
        EXPECT_GT(d.identical, 0.99) << d.identical;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.5, 1.5, -1.5, 1.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    for (int32_t slot : slots) {
        glDeleteTextures(1, &ctx.textureNames[slot]);
        ctx.textureNames[slot] = 0;
    }
    glDeleteTextures(1, &ctx.textureNames[kFilmTextureSlot]);
    ctx.textureNames[kFilmTextureSlot] = filmBefore;
}

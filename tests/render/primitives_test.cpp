// Immediate-mode primitives checked through GL feedback mode (what was emitted) and read-back
// pixels (what it covers).
#include "render/primitives.h"
#include "support/gl_context.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testgl::captureFeedback;
using testgl::GlTest;

namespace {

constexpr float kHalfView = 20.0f; // feedback runs in an orthographic box of +-20 units

struct Emitted {
    float x, y, s, t;
    float z = 0.0f;
};

class PrimitiveTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        glMatrixMode(GL_PROJECTION);
        glOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView, -kHalfView, kHalfView);
        glMatrixMode(GL_MODELVIEW);
    }

    // The distinct vertices of what draw() emitted, in object units of the orthographic box.
    template <typename Draw> std::vector<Emitted> emitted(Draw draw) {
        std::vector<Emitted> out;
        for (const auto& primitive : captureFeedback(draw)) {
            for (const auto& v : primitive.vertices) {
                // Window depth 0..1 maps back to z = +20 .. -20 under glOrtho.
                const Emitted e{v.x / width() * 2 * kHalfView - kHalfView,
                                v.y / height() * 2 * kHalfView - kHalfView, v.s, v.t,
                                (1.0f - 2.0f * v.z) * kHalfView};
                if (std::none_of(out.begin(), out.end(),
                                 [&](const Emitted& o) { return near(o, e); })) {
                    out.push_back(e);
                }
            }
        }
        return out;
    }

    static bool near(const Emitted& a, const Emitted& b) {
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f &&
               std::fabs(a.z - b.z) < 1e-3f && std::fabs(a.s - b.s) < 1e-5f &&
               std::fabs(a.t - b.t) < 1e-5f;
    }

    static std::string describe(const std::vector<Emitted>& vertices) {
        std::string text;
        for (const auto& v : vertices) {
            text += "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " +
                    std::to_string(v.z) + " | " + std::to_string(v.s) + ", " + std::to_string(v.t) +
                    ") ";
        }
        return text;
    }

    void expectVertices(const std::vector<Emitted>& actual, const std::vector<Emitted>& expected,
                        const std::string& what) {
        EXPECT_EQ(actual.size(), expected.size()) << what << ": " << describe(actual);
        for (const auto& e : expected) {
            EXPECT_TRUE(std::any_of(actual.begin(), actual.end(),
                                    [&](const Emitted& a) { return near(a, e); }))
                << what << ": missing " << describe({e}) << " in " << describe(actual);
        }
    }
};

// A modelview with rotation and scale that the billboards must drop, keeping only (3, 2).
void rotatedScaledModelView() {
    glLoadIdentity();
    glTranslatef(3.0f, 2.0f, 0.0f);
    glRotatef(30.0f, 0.3f, 0.2f, 1.0f);
    glScalef(2.0f, 2.0f, 2.0f);
}

} // namespace

TEST_F(PrimitiveTest, BillboardsFaceTheViewerWithTheirTextureExtents) {
    const double angle = 90.0, sx = 2.0, sy = 1.0;
    // With a 90 degree turn the corner (-1, -1) lands at (sx, -sy) and so on.
    auto turned = [](float s0, float t0, float s1, float t1) {
        return std::vector<Emitted>{{5, 1, s0, t0}, {5, 3, s1, t0}, {1, 3, s1, t1}, {1, 1, s0, t1}};
    };
    auto straight = [](float s0, float t0, float s1, float t1) {
        return std::vector<Emitted>{{1, 1, s0, t0}, {5, 1, s1, t0}, {5, 3, s1, t1}, {1, 3, s0, t1}};
    };
    struct Case {
        const char* name;
        void (*draw)(const double*, const double*, const double*);
        std::vector<Emitted> expected;
    };
    const Case cases[] = {
        {"plain", drawBillboard, turned(0, 0, 1, 1)},
        {"tiled2", drawBillboardTiled2, turned(0, 0, 2, 2)},
        {"tiled3", drawBillboardTiled3, turned(0, 0, 3, 3)},
        {"screen copy 800",
         [](const double* a, const double* x, const double* y) {
             drawScreenCopyBillboard(800, a, x, y);
         },
         turned(0, 0, kScreenCopyU, kScreenCopyV)},
        {"screen copy 640",
         [](const double* a, const double* x, const double* y) {
             drawScreenCopyBillboard(640, a, x, y);
         },
         turned(0, 0, kScreenCopyU, kScreenCopyV)},
        {"screen copy 512",
         [](const double* a, const double* x, const double* y) {
             drawScreenCopyBillboard(512, a, x, y);
         },
         turned(0, 0, 1, 1)},
        {"screen copy 0",
         [](const double* a, const double* x, const double* y) {
             drawScreenCopyBillboard(0, a, x, y);
         },
         turned(0, 0, 1, 1)},
        {"unrotated",
         [](const double*, const double* x, const double* y) { drawBillboardUnrotated(x, y); },
         straight(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        rotatedScaledModelView();
        expectVertices(emitted([&] { c.draw(&angle, &sx, &sy); }), c.expected, c.name);
    }

    const float quadrantOrigins[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
    for (int q = 0; q < 4; ++q) {
        rotatedScaledModelView();
        const float s0 = quadrantOrigins[q][0], t0 = quadrantOrigins[q][1];
        expectVertices(emitted([&] { drawBillboardQuadrant(q, &sx, &sy); }),
                       straight(s0, t0, s0 + 0.5f, t0 + 0.5f), "quadrant " + std::to_string(q));
    }
    for (int q : {-1, 4}) {
        rotatedScaledModelView();
        EXPECT_TRUE(emitted([&] { drawBillboardQuadrant(q, &sx, &sy); }).empty()) << q;
    }
}

TEST_F(PrimitiveTest, BillboardLeavesTheFacingMatrixLoaded) {
    const double angle = 0.0, s = 1.0;
    rotatedScaledModelView();
    drawBillboard(&angle, &s, &s);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Scale (1, 1, 0) over the identity rotation, translation kept.
    const GLfloat expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 2, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], 1e-5f) << i;
    }
}

TEST_F(PrimitiveTest, WavyStripPushesBandsAlternatelyBySamples) {
    const float samples[8] = {0.5f, 0.25f, 1.0f, 0.125f, 2.0f, 0, 0, 0};
    const double sx = 1.0, sy = 1.0, amplitude = 2.0;
    // size 4: rows at h = 0, 0.25, 0.5, 0.75; samples first + trunc((last - first) h).
    auto expectedStrip = [&](int first, int last, int period, float u, float v) {
        std::vector<Emitted> out;
        for (int i = 0; i < 4; ++i) {
            const float h = i / 4.0f;
            const int k = first + static_cast<int>((last - first) * h);
            const float sign = (i / std::max(period, 1)) % 2 == 1 ? 1.0f : -1.0f;
            const float x = sign * samples[k] * 2.0f;
            out.push_back({x - 1, 2 * h - 1, 0, h * v});
            out.push_back({x + 1, 2 * h - 1, u, h * v});
        }
        return out;
    };
    struct Case {
        int size, first, last, period;
        float u, v;
    };
    for (const Case& c : {Case{4, 0, 4, 1, 1, 1}, Case{4, 0, 4, 2, 1, 1}, Case{4, 2, 2, 1, 1, 1},
                          Case{4, 0, 4, 0, 1, 1}}) {
        glLoadIdentity();
        expectVertices(emitted([&] {
                           drawWavyScreenStrip(c.size, &sx, &sy, samples, c.first, c.last,
                                               &amplitude, c.period);
                       }),
                       expectedStrip(c.first, c.last, c.period, c.u, c.v),
                       "first " + std::to_string(c.first) + " last " + std::to_string(c.last) +
                           " period " + std::to_string(c.period));
    }
}

TEST_F(PrimitiveTest, WavyStripExtentFollowsTheScreenCopySize) {
    std::vector<float> samples(800, 0.0f);
    const double sx = 1.0, sy = 1.0, amplitude = 1.0;
    struct Case {
        int size;
        float u, v;
    };
    for (const Case& c : {Case{640, kSmallCopyU, kSmallCopyV},
                          Case{800, kScreenCopyU, kScreenCopyV}, Case{512, 1, 1}}) {
        glLoadIdentity();
        const auto vertices = emitted(
            [&] { drawWavyScreenStrip(c.size, &sx, &sy, samples.data(), 0, 0, &amplitude, 1); });
        float maxS = 0, maxT = 0, maxY = -2;
        for (const auto& v : vertices) {
            maxS = std::max(maxS, v.s);
            maxT = std::max(maxT, v.t);
            maxY = std::max(maxY, v.y);
        }
        EXPECT_FLOAT_EQ(maxS, c.u) << c.size;
        EXPECT_NEAR(maxT, c.v * (c.size - 1) / c.size, 1e-6) << c.size;
        // The top row sits one row height below the quad's top edge.
        EXPECT_NEAR(maxY, 1.0f - 2.0f / c.size, 1e-3) << c.size;
    }
}

TEST_F(PrimitiveTest, SkyBoxDrawsSixOverlappingFacesAndLeavesTexturingOn) {
    const double size = 2.0;
    GLuint names[6];
    glGenTextures(6, names);
    // Seen from slightly off every axis so that no face is edge-on and none is culled.
    glRotatef(10.0f, 1, 0, 0);
    glRotatef(10.0f, 0, 1, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    const auto vertices = emitted([&] { drawSkyBox(static_cast<int32_t>(names[0]), &size); });
    EXPECT_EQ(vertices.size(), 24u) << describe(vertices);

    // Face 0 (+x), corner (-1, -1): size * (C - 1.01 U - 1.01 V) with U = -z, V = +y.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    auto transformed = [&](float x, float y, float z, float s, float t) {
        return Emitted{m[0] * x + m[4] * y + m[8] * z + m[12],
                       m[1] * x + m[5] * y + m[9] * z + m[13], s, t,
                       m[2] * x + m[6] * y + m[10] * z + m[14]};
    };
    const float e = 2.0f * 1.01f;
    for (const Emitted& corner : {transformed(2, -e, e, 0, 0), transformed(2, -e, -e, 1, 0),
                                  transformed(2, e, -e, 1, 1), transformed(2, e, e, 0, 1),
                                  // Face 3 (-y): U = +x, V = +z.
                                  transformed(-e, -2, -e, 0, 0), transformed(e, -2, e, 1, 1)}) {
        EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(), [&](const Emitted& v) {
            return near(v, corner);
        })) << describe({corner});
    }
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), names[5]);
    glDeleteTextures(6, names);
}

TEST_F(PrimitiveTest, ResetFixedStateTurnsOffTheCommonSwitches) {
    const GLenum switches[] = {GL_BLEND,  GL_LIGHTING,   GL_COLOR_MATERIAL,
                               GL_LIGHT0, GL_TEXTURE_2D, GL_FOG};
    for (GLenum s : switches) {
        glEnable(s);
    }
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    resetFixedState();
    for (GLenum s : switches) {
        EXPECT_FALSE(glIsEnabled(s)) << std::hex << s;
    }
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (GLfloat c : colour) {
        EXPECT_FLOAT_EQ(c, 1.0f);
    }
}

// The eye sits at 3 - closing: a smaller value moves it back and the bars reach further in
// (the scenes close the bars by lowering the value).
TEST_F(PrimitiveTest, LetterboxBarsCoverTopAndBottomAndWidenAsTheEyeMovesBack) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(75.0, 1.0, 0.01, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3); // the bars set their own view and restore this matrix
    auto barRows = [&](double closing) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        drawLetterboxBars(closing);
        int black = 0;
        for (int y = 0; y < height(); ++y) {
            black += testgl::readPixel(width() / 2, y).r == 0 ? 1 : 0;
        }
        EXPECT_EQ(testgl::readPixel(width() / 2, 0).r, 0);
        EXPECT_EQ(testgl::readPixel(width() / 2, height() - 1).r, 0);
        EXPECT_EQ(testgl::readPixel(width() / 2, height() / 2).r, 255);
        EXPECT_EQ(testgl::readPixel(0, 0).r, 0); // the bars span the width
        return black;
    };
    const int nearer = barRows(0.5);
    const int middle = barRows(0.0);
    const int further = barRows(-0.5);
    EXPECT_GT(nearer, 0);
    EXPECT_GT(middle, nearer);
    EXPECT_GT(further, middle);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 1.0f);
    EXPECT_FLOAT_EQ(m[13], 2.0f);
    EXPECT_FLOAT_EQ(m[14], 3.0f);
}

namespace {

Spline lineSpline(int count, float y) {
    Spline spline;
    for (int i = 0; i < count; ++i) {
        spline.append(Vector3(static_cast<float>(i), y, 0.0f));
    }
    return spline;
}

// The pair a camera-facing strip emits at p with the previous point `from`: p +- side, where
// side = normalise((eye - p) x (p - from)) * halfWidth.
std::vector<Emitted> facingPair(const float eye[3], const float p[3], const float from[3],
                                float halfWidth, float v) {
    const float a[3] = {eye[0] - p[0], eye[1] - p[1], eye[2] - p[2]};
    const float b[3] = {p[0] - from[0], p[1] - from[1], p[2] - from[2]};
    float side[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                     a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
    for (float& s : side) {
        s = s / length * halfWidth;
    }
    return {{p[0] + side[0], p[1] + side[1], 0, v, p[2] + side[2]},
            {p[0] - side[0], p[1] - side[1], 1, v, p[2] - side[2]}};
}

} // namespace

TEST_F(PrimitiveTest, BeamQuadSpansItsEndsAcrossTheViewDirection) {
    BeamQuad beam;
    beam.eye = Vector3(0, 0, 10);
    beam.a = Vector3(-2, 0, 0);
    beam.b = Vector3(2, 0, 0);
    beam.halfWidth = 0.5;
    // (eye - a) x (eye - b) points along -y, so a + side lies below a.
    expectVertices(emitted([&] { drawBeamQuad(beam); }),
                   {{-2, -0.5f, 0, 0}, {-2, 0.5f, 1, 0}, {2, 0.5f, 1, 1}, {2, -0.5f, 0, 1}},
                   "beam");

    // Two beams in one batch opened by the caller.
    BeamQuad second = beam;
    second.a = Vector3(-2, 5, 0);
    second.b = Vector3(2, 5, 0);
    beam.ownBatch = second.ownBatch = false;
    const auto batch = captureFeedback([&] {
        glBegin(GL_QUADS);
        drawBeamQuad(beam);
        drawBeamQuad(second);
        glEnd();
    });
    EXPECT_EQ(batch.size(), 4u); // two quads, two triangles each

    // Eye on the beam's line: no side direction, the quad collapses onto the line.
    BeamQuad collinear = beam;
    collinear.ownBatch = true;
    collinear.eye = Vector3(5, 0, 0);
    const std::vector<Emitted> collapsed = emitted([&] { drawBeamQuad(collinear); });
    ASSERT_EQ(collapsed.size(), 4u); // the quad is still drawn, only flat
    for (const Emitted& v : collapsed) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        EXPECT_NEAR(v.y, 0.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(v.x), 2.0f, 1e-3f);
    }
}

TEST_F(PrimitiveTest, SplineRibbonSamplesFromParameterOneWithFixedOffsets) {
    const Spline spline = lineSpline(7, 0.0f); // t steps of (7 - 5) / 2 = 1: points 1 and 2
    const double uStart = 0.0, uEnd = 1.0, vFirst = 0.25, vSecond = 0.75, halfWidth = 0.5;
    expectVertices(emitted([&] {
                       drawSplineRibbon(Vector3(0, 1, 0), &spline, &uStart, &uEnd, &vFirst,
                                        &vSecond, 2, &halfWidth);
                   }),
                   {{1, 0.5f, 0, 0.25f},
                    {1, -0.5f, 0, 0.75f},
                    {2, 0.5f, 0.5f, 0.25f},
                    {2, -0.5f, 0.5f, 0.75f}},
                   "ribbon");
}

// Points (i, 3, 0) seen from (0, 0, 10): every pair spreads along y except the first, whose
// direction is measured from the origin.
TEST_F(PrimitiveTest, SplineTubesFaceTheEyeAlongTheirParameterRanges) {
    const float eye[3] = {0, 0, 10};
    const double halfWidth = 0.5, start = 1.0, end = 2.0, repeat = 3.0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    auto expectedStrip = [&](std::vector<float> ts, auto vAt) {
        std::vector<Emitted> out;
        float from[3] = {0, 0, 0};
        for (size_t i = 0; i < ts.size(); ++i) {
            const float p[3] = {ts[i], 3, 0};
            for (const Emitted& e : facingPair(eye, p, from, 0.5f, vAt(int(i)))) {
                out.push_back(e);
            }
            std::copy(p, p + 3, from);
        }
        return out;
    };

    Spline spline = lineSpline(8, 3.0f);
    // Tube: t = start + (end - start) / 4 * (8 / 4) * i = 1, 1.5, 2, 2.5.
    SplineRibbon tube{
        Vector3(0, 0, 10), &spline, 4, &start, &end, &halfWidth, static_cast<int32_t>(texture)};
    expectVertices(emitted([&] { drawSplineTube(tube); }),
                   expectedStrip({1, 1.5f, 2, 2.5f}, [](int i) { return i / 4.0f; }), "tube");
    EXPECT_EQ(spline.channels, 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);

    // B and C: t = 1 + (8 - 3) i / 5, the open part from point 1 to point 6 (N - 2).
    SplineTubeB tubeB{Vector3(0, 0, 10), &spline, 5, &halfWidth, static_cast<int32_t>(texture)};
    expectVertices(emitted([&] { drawSplineTubeB(tubeB); }),
                   expectedStrip({1, 2, 3, 4, 5}, [](int i) { return i / 5.0f; }), "tube B");
    SplineTubeC tubeC{Vector3(0, 0, 10), &spline, 5,
                      &halfWidth,        &repeat, static_cast<int32_t>(texture)};
    expectVertices(emitted([&] { drawSplineTubeC(tubeC); }),
                   expectedStrip({1, 2, 3, 4, 5}, [](int i) { return i * 3.0f / 5.0f; }), "tube C");

    // Ten points in four segments: N / segments is 2.5, not the 2 of an integer division, and
    // (N - 3) / segments is 1.75. Between its own points the even line is sampled exactly.
    Spline ten = lineSpline(10, 3.0f);
    SplineRibbon tenTube{
        Vector3(0, 0, 10), &ten, 4, &start, &end, &halfWidth, static_cast<int32_t>(texture)};
    expectVertices(emitted([&] { drawSplineTube(tenTube); }),
                   expectedStrip({1, 1.625f, 2.25f, 2.875f}, [](int i) { return i / 4.0f; }),
                   "tube, ten points");
    SplineTubeB tenB{Vector3(0, 0, 10), &ten, 4, &halfWidth, static_cast<int32_t>(texture)};
    expectVertices(emitted([&] { drawSplineTubeB(tenB); }),
                   expectedStrip({1, 2.75f, 4.5f, 6.25f}, [](int i) { return i / 4.0f; }),
                   "tube B, ten points");
    glDeleteTextures(1, &texture);
}

TEST_F(PrimitiveTest, TubesOnAnEmptySplineDrawAndBindNothing) {
    Spline empty;
    const double halfWidth = 1.0, start = 0.0, end = 1.0, repeat = 1.0;
    glBindTexture(GL_TEXTURE_2D, 0);
    const auto emittedAll = emitted([&] {
        drawSplineTube({Vector3(0, 0, 10), &empty, 4, &start, &end, &halfWidth, 77});
        drawSplineTubeB({Vector3(0, 0, 10), &empty, 4, &halfWidth, 77});
        drawSplineTubeC({Vector3(0, 0, 10), &empty, 4, &halfWidth, &repeat, 77});
    });
    EXPECT_TRUE(emittedAll.empty());
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(empty.channels, 3); // untouched
}

// A tube's pixels must not depend on what was drawn just before it. Mesa's immediate mode sends a
// colour given before glBegin with every vertex, or keeps it as the current colour, depending on
// how many vertices wait in its vertex buffer at that moment: eight or fewer after a small
// primitive, or after the buffer filled up and was drawn, which depends on everything drawn
// earlier in the context. llvmpipe rounds the two a level apart across a receding strip.
TEST_F(PrimitiveTest, ATubeDrawsTheSamePixelsWhateverWasDrawnBeforeIt) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(width()) / height(), 0.5, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Spline receding;
    for (int i = 0; i < 12; ++i) {
        receding.append(Vector3(-3.0f + 0.5f * i, -1.0f + 0.2f * i, -2.0f - 1.0f * i));
    }
    const double halfWidth = 0.8;
    const double repeat = 1.0;
    auto pictureAfter = [&](int verticesBefore) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_TRIANGLE_STRIP); // all at one point: draws nothing
        for (int k = 0; k < verticesBefore; ++k) {
            glVertex3f(0.0f, 0.0f, -5.0f);
        }
        glEnd();
        glColor4f(0.75f, 0.5f, 0.3f, 1.0f);
        drawSplineTubeC({Vector3(0, 0, 0), &receding, 40, &halfWidth, &repeat, 0});
        std::vector<unsigned char> pixels(size_t(width()) * height() * 4);
        glReadPixels(0, 0, width(), height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<unsigned char> reference = pictureAfter(100);
    EXPECT_GT(std::count_if(reference.begin(), reference.end(), [](unsigned char c) { return c; }),
              10000)
        << "the tube covers part of the view";
    for (const int verticesBefore : {0, 4, 8, 12, 100}) {
        EXPECT_TRUE(pictureAfter(verticesBefore) == reference)
            << "after a primitive of " << verticesBefore << " vertices";
    }
}

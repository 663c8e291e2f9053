// The quad batch draws what the immediate-mode routines it replaces draw: billboards at points
// under a camera, beam quads, and quads turned about an axis as glRotatef turns them.
#include "render/primitives.h"
#include "scenes/common/quad_batch.h"

#include "support/gl_context.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Reads the back buffer as tightly packed RGB rows: with pack alignment 1 a 301-pixel row takes
// 903 bytes instead of being padded to 904, so the data fits the vector sized width x height x 3.
// The alignment is set back to 4, the GL default, afterwards.
std::vector<unsigned char> windowPixels(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// Pixels that differ by more than one level; edges may round either way.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // Counts pixels, not channels: the break stops after the first channel that is off, so a pixel
    // counts once. A channel at 200 against 202 counts; 200 against 201 does not.
    int n = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a[i + c] - b[i + c]) > 1) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// A pixel is lit when any of its three channels is nonzero; the OR of the bytes is zero only for
// pure black.
int litPixels(const std::vector<unsigned char>& a) {
    int n = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        n += (a[i] | a[i + 1] | a[i + 2]) != 0 ? 1 : 0;
    }
    return n;
}

class QuadBatchTest : public testgl::GlTest {
protected:
    // When the base fixture has skipped the test there is no GL context to configure, so the
    // camera and blending are set only after that check.
    void SetUp() override {
        testgl::GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        glMatrixMode(GL_PROJECTION);
        gluPerspective(75.0, 1.0, 0.1, 100.0);
        glMatrixMode(GL_MODELVIEW);
        gluLookAt(3.0, 2.0, 9.0, 0.5, -0.5, 0.0, 0.2, 1.0, 0.0);
        // Additive blending with GL_ONE, GL_ONE makes overlapping quads sum whatever order they
        // are drawn in, so the batch may order them differently from the immediate calls.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }

    std::vector<unsigned char> pixels() const { return windowPixels(width(), height()); }

    static void clear() { glClear(GL_COLOR_BUFFER_BIT); }
};

// Colours are dim: the three sprites sum to at most 0.4, 0.4 and 0.5 per channel, so overlaps add
// without clamping.
struct Sprite {
    Vector3 at;
    double angle, sx, sy;
    float colour[4];
};

const Sprite kSprites[] = {
    {Vector3(0.0f, 0.0f, 0.0f), 30.0, 1.2, 0.7, {0.3f, 0.1f, 0.0f, 1.0f}},
    {Vector3(2.0f, -1.0f, 1.0f), -75.0, 0.5, 0.5, {0.0f, 0.3f, 0.1f, 1.0f}},
    {Vector3(-3.0f, 1.5f, -2.0f), 200.0, 2.0, 1.0, {0.1f, 0.0f, 0.4f, 1.0f}}};

TEST_F(QuadBatchTest, BillboardsMatchDrawBillboard) {
    for (const Sprite& s : kSprites) {
        glColor4fv(s.colour);
        glPushMatrix();
        glTranslatef(s.at.x, s.at.y, s.at.z);
        drawBillboard(&s.angle, &s.sx, &s.sy);
        glPopMatrix();
    }
    const auto immediate = pixels();
    clear();
    QuadBatch batch;
    // Each immediate sprite's push and pop left the modelview as gluLookAt set it, so this view is
    // the same camera the immediate pass used.
    const ViewMatrix view = ViewMatrix::current();
    for (const Sprite& s : kSprites) {
        Vector3 corners[4];
        billboardCorners(view, s.at, s.angle, s.sx, s.sy, corners);
        batch.add(corners, s.colour);
    }
    batch.drawInEyeSpace();
    const auto batched = pixels();
    EXPECT_GT(litPixels(immediate), 5000);
    EXPECT_LT(differingPixels(immediate, batched), 100);
}

TEST_F(QuadBatchTest, BeamQuadsAndTurnedQuadsMatchTheImmediateOnes) {
    const Vector3 eye(3.0f, 2.0f, 9.0f);
    const Vector3 a(-2.0f, -1.0f, 0.0f);
    const Vector3 b(2.5f, 1.0f, -1.0f);
    const Vector3 axis(0.3f, -0.7f, 0.4f);
    const Vector3 quad[4] = {Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, -1.0f, 0.0f),
                             Vector3(1.3f, 1.0f, 0.0f), Vector3(-1.0f, 0.8f, 0.0f)};
    glColor3f(0.5f, 0.4f, 0.2f);
    BeamQuad beam;
    beam.eye = eye;
    beam.a = a;
    beam.b = b;
    beam.halfWidth = 0.3;
    drawBeamQuad(beam);
    glPushMatrix();
    // GL applies the rotation to the vertices first and then the translation; the batched corners
    // below use the same order, rotating and then adding (1, 1, 1).
    glTranslatef(1.0f, 1.0f, 1.0f);
    glRotatef(130.0f, axis.x, axis.y, axis.z);
    glBegin(GL_QUADS);
    for (const Vector3& c : quad) {
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
    glPopMatrix();
    const auto immediate = pixels();
    clear();

    QuadBatch batch;
    const float colour[4] = {0.5f, 0.4f, 0.2f, 1.0f};
    Vector3 corners[4];
    beamQuadCorners(eye, a, b, 0.3, corners);
    batch.add(corners, colour);
    for (int k = 0; k < 4; ++k) {
        corners[k] = add(Vector3(1.0f, 1.0f, 1.0f), rotatedAboutAxis(quad[k], 130.0, axis));
    }
    batch.add(corners, colour);
    batch.draw();
    const auto batched = pixels();
    // Over 5000 lit pixels shows both quads drew something; under 100 differing leaves room only
    // for edge rounding.
    EXPECT_GT(litPixels(immediate), 5000);
    EXPECT_LT(differingPixels(immediate, batched), 100);
    // A zero axis turns nothing, as the passes treat it.
    const Vector3 v = rotatedAboutAxis(quad[2], 90.0, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(v.x, quad[2].x);
    EXPECT_EQ(v.y, quad[2].y);
}

} // namespace

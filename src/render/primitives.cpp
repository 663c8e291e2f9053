#include "render/primitives.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

// Keeps the modelview translation and drops its rotation and scale.
void faceViewer() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    m[0] = m[5] = m[10] = 1.0f;
    m[1] = m[2] = m[4] = m[6] = m[8] = m[9] = 0.0f;
    glLoadMatrixf(m);
}

void setUpBillboard(const double* angle, const double* sx, const double* sy) {
    faceViewer();
    glScalef(static_cast<GLfloat>(*sx), static_cast<GLfloat>(*sy), 0.0f);
    if (angle != nullptr) {
        glRotatef(static_cast<GLfloat>(*angle), 0.0f, 0.0f, 1.0f);
    }
}

// The unit quad with texture coordinates spanning (s0, t0) .. (s1, t1).
void emitQuad(float s0, float t0, float s1, float t1) {
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glTexCoord2f(s1, t0);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(s1, t1);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(s0, t1);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

struct SkyFace {
    float centre[3];
    float uAxis[3];
    float vAxis[3];
};

constexpr SkyFace kSkyFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

// Overlap that hides the seams between sky faces.
constexpr float kSkyOverlap = 1.01f;

void emitSkyCorner(const SkyFace& face, float size, float u, float v) {
    float p[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = size *
               (face.centre[k] + u * kSkyOverlap * face.uAxis[k] + v * kSkyOverlap * face.vAxis[k]);
    }
    glVertex3f(p[0], p[1], p[2]);
}

} // namespace

void drawBillboard(const double* angle, const double* sx, const double* sy) {
    setUpBillboard(angle, sx, sy);
    emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
}

void drawBillboardTiled2(const double* angle, const double* sx, const double* sy) {
    setUpBillboard(angle, sx, sy);
    emitQuad(0.0f, 0.0f, 2.0f, 2.0f);
}

void drawBillboardTiled3(const double* angle, const double* sx, const double* sy) {
    setUpBillboard(angle, sx, sy);
    emitQuad(0.0f, 0.0f, 3.0f, 3.0f);
}

void drawBillboardUnrotated(const double* sx, const double* sy) {
    setUpBillboard(nullptr, sx, sy);
    emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
}

void drawBillboardQuadrant(int32_t quadrant, const double* sx, const double* sy) {
    setUpBillboard(nullptr, sx, sy);
    if (quadrant < 0 || quadrant > 3) {
        glBegin(GL_QUADS);
        glEnd();
        return;
    }
    const float s0 = (quadrant % 2) * 0.5f;
    const float t0 = (quadrant / 2) * 0.5f;
    emitQuad(s0, t0, s0 + 0.5f, t0 + 0.5f);
}

void drawScreenCopyBillboard(int32_t size, const double* angle, const double* sx,
                             const double* sy) {
    setUpBillboard(angle, sx, sy);
    if (size >= 640) {
        emitQuad(0.0f, 0.0f, kScreenCopyU, kScreenCopyV);
    } else {
        emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
    }
}

void drawWavyScreenStrip(int32_t size, const double* sx, const double* sy, const float* samples,
                         int32_t first, int32_t last, const double* amplitude, int32_t period) {
    setUpBillboard(nullptr, sx, sy);
    float extentU = 1.0f;
    float extentV = 1.0f;
    if (size == 640) {
        extentU = kSmallCopyU;
        extentV = kSmallCopyV;
    } else if (size == 800) {
        extentU = kScreenCopyU;
        extentV = kScreenCopyV;
    }
    const int32_t band = std::max(period, 1);
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i < size; ++i) {
        const double h = static_cast<double>(i) / size;
        const int32_t k = first + static_cast<int32_t>((last - first) * h);
        const double sign = (i / band) % 2 == 1 ? 1.0 : -1.0;
        const float x = static_cast<float>(sign * samples[k] * *amplitude);
        const float y = static_cast<float>(2.0 * h - 1.0);
        const float v = static_cast<float>(h * extentV);
        glTexCoord2f(0.0f, v);
        glVertex3f(x - 1.0f, y, 0.0f);
        glTexCoord2f(extentU, v);
        glVertex3f(x + 1.0f, y, 0.0f);
    }
    glEnd();
}

namespace {

void emitVertex(const Vector3& p, float s, float t) {
    glTexCoord2f(s, t);
    glVertex3f(p.x, p.y, p.z);
}

// The strip shared by the three tubes: positions from Spline::frame at parameterAt(i), each pair
// spread sideways across the view direction.
template <typename Parameter, typename VCoordinate>
void drawCameraFacingStrip(const Vector3& eye, Spline* spline, int32_t segments, double halfWidth,
                           int32_t glTexture, Parameter parameterAt, VCoordinate vAt) {
    if (spline == nullptr || spline->count <= 0 || spline->points.empty()) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(glTexture));
    spline->channels = 1;
    const float width = static_cast<float>(halfWidth);
    Vector3 previous(0.0f, 0.0f, 0.0f);
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i < segments; ++i) {
        Vector3 p;
        spline->frame(parameterAt(i), &p, nullptr, nullptr);
        Vector3 side = cross(subtract(eye, p), subtract(p, previous));
        normalize(side);
        side = scale(side, width);
        const float v = static_cast<float>(vAt(i));
        emitVertex(add(p, side), 0.0f, v);
        emitVertex(subtract(p, side), 1.0f, v);
        previous = p;
    }
    glEnd();
}

} // namespace

void drawBeamQuad(BeamQuad q) {
    Vector3 side = cross(subtract(q.eye, q.a), subtract(q.eye, q.b));
    normalize(side);
    side = scale(side, static_cast<float>(q.halfWidth));
    if (q.ownBatch) {
        glBegin(GL_QUADS);
    }
    emitVertex(add(q.a, side), 0.0f, 0.0f);
    emitVertex(subtract(q.a, side), 1.0f, 0.0f);
    emitVertex(subtract(q.b, side), 1.0f, 1.0f);
    emitVertex(add(q.b, side), 0.0f, 1.0f);
    if (q.ownBatch) {
        glEnd();
    }
}

void drawSplineRibbon(Vector3 direction, const Spline* spline, const double* uStart,
                      const double* uEnd, const double* vFirst, const double* vSecond,
                      int32_t segments, const double* halfWidth) {
    const Vector3 offset = scale(direction, static_cast<float>(*halfWidth));
    const double tStep = static_cast<double>(spline->count - 5) / segments;
    const double uStep = (*uEnd - *uStart) / segments;
    const float v0 = static_cast<float>(*vFirst);
    const float v1 = static_cast<float>(*vSecond);
    double t = 1.0;
    double u = *uStart;
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i < segments; ++i) {
        const Vector3 p = spline->point(t);
        emitVertex(add(p, offset), static_cast<float>(u), v0);
        emitVertex(subtract(p, offset), static_cast<float>(u), v1);
        t += tStep;
        u += uStep;
    }
    glEnd();
}

void drawSplineTube(SplineRibbon r) {
    const int32_t n = r.spline != nullptr ? r.spline->count : 0;
    const double start = *r.start;
    const double stride = (*r.end - start) / r.segments * (static_cast<double>(n) / r.segments);
    drawCameraFacingStrip(
        r.eye, r.spline, r.segments, *r.halfWidth, r.glTexture,
        [&](int32_t i) { return start + stride * i; },
        [&](int32_t i) { return static_cast<double>(i) / r.segments; });
}

void drawSplineTubeB(SplineTubeB r) {
    const int32_t n = r.spline != nullptr ? r.spline->count : 0;
    drawCameraFacingStrip(
        r.eye, r.spline, r.segments, *r.halfWidth, r.glTexture,
        [&](int32_t i) { return 1.0 + static_cast<double>(n - 3) * i / r.segments; },
        [&](int32_t i) { return static_cast<double>(i) / r.segments; });
}

void drawSplineTubeC(SplineTubeC r) {
    const int32_t n = r.spline != nullptr ? r.spline->count : 0;
    const double repeat = *r.repeat;
    drawCameraFacingStrip(
        r.eye, r.spline, r.segments, *r.halfWidth, r.glTexture,
        [&](int32_t i) { return 1.0 + static_cast<double>(n - 3) * i / r.segments; },
        [&](int32_t i) { return i * repeat / r.segments; });
}

void drawSkyBox(int32_t firstGlTexture, const double* size) {
    const float s = static_cast<float>(*size);
    glEnable(GL_TEXTURE_2D);
    for (int face = 0; face < 6; ++face) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(firstGlTexture + face));
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        emitSkyCorner(kSkyFaces[face], s, -1.0f, -1.0f);
        glTexCoord2f(1.0f, 0.0f);
        emitSkyCorner(kSkyFaces[face], s, 1.0f, -1.0f);
        glTexCoord2f(1.0f, 1.0f);
        emitSkyCorner(kSkyFaces[face], s, 1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        emitSkyCorner(kSkyFaces[face], s, -1.0f, 1.0f);
        glEnd();
    }
}

void resetFixedState() {
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHT0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void drawLetterboxBars(double closing) {
    static const double kBarWidth = 10.0;
    static const double kBarHeight = 1.0;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 3.0 - closing, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    resetFixedState();
    glColor3f(0.0f, 0.0f, 0.0f);
    for (const float y : {2.34f, -2.34f}) {
        glPushMatrix();
        glTranslatef(0.0f, y, 0.0f);
        drawBillboardQuadrant(0, &kBarWidth, &kBarHeight);
        glPopMatrix();
    }
    glPopMatrix();
}

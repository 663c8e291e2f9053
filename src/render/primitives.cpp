#include "render/primitives.h"

#include "platform/builtin_programs.h"
#include "platform/gl_entry.h"
#include "render/pipeline_savings.h"
#include "render/texture_coverage.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

bool isZero(const GLfloat* c, int n) {
    for (int i = 0; i < n; ++i) {
        if (c[i] > 0.0f) { // colours clamp to 0 .. 1 before they reach a fragment
            return false;
        }
    }
    return true;
}

// Whether fixed-function colouring keeps a primary colour of 0 at 0: no program, no lighting or
// colour sum, texturing on unit 0 modulating (or off), and for RGB black fog.
bool fragmentKeepsZero(bool rgb) {
    if (!builtInFixedFunctionActive() || glIsEnabled(GL_LIGHTING) || glIsEnabled(GL_COLOR_SUM)) {
        return false;
    }
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    if (unit != GL_TEXTURE0) {
        return false;
    }
    if (glIsEnabled(GL_TEXTURE_1D) || glIsEnabled(GL_TEXTURE_2D) || glIsEnabled(GL_TEXTURE_3D) ||
        glIsEnabled(GL_TEXTURE_CUBE_MAP)) {
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        if (mode != GL_MODULATE) {
            return false;
        }
    }
    if (rgb && glIsEnabled(GL_FOG)) {
        GLfloat fog[4];
        glGetFloatv(GL_FOG_COLOR, fog);
        return isZero(fog, 3);
    }
    return true;
}

// With a fragment colour f and destination d the result is src(f) f + dst(f) d; it is d for
// every d when the destination factor is 1 and the source term is 0.
bool blendKeepsDestination(GLint src, GLint dst, bool rgbZero, bool alphaZero) {
    const bool keepsFactor = dst == GL_ONE || (dst == GL_ONE_MINUS_SRC_COLOR && rgbZero) ||
                             (dst == GL_ONE_MINUS_SRC_ALPHA && alphaZero);
    const bool addsNothing = src == GL_ZERO ||
                             ((src == GL_ONE || src == GL_SRC_COLOR) && rgbZero) ||
                             (src == GL_SRC_ALPHA && (rgbZero || alphaZero));
    return keepsFactor && addsNothing;
}

// Whether the draw changes the colour buffer alone, by adding a blended source term to the
// destination: then fragments whose source term is 0 change nothing.
bool writesColourOnlyByAdding() {
    if (!glIsEnabled(GL_BLEND)) {
        return false;
    }
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    if (renderMode != GL_RENDER || glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_COLOR_LOGIC_OP)) {
        return false;
    }
    if (glIsEnabled(GL_DEPTH_TEST)) {
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        if (depthWrites) {
            return false;
        }
    }
    GLint equation = GL_FUNC_ADD;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    return equation == GL_FUNC_ADD;
}

// Whether a quad of the bound 2D texture may be cut to the texture's coverage: fixed-function
// modulation of level 0 only, with plain texture coordinates, under a blend that keeps the
// destination where the fragment colour is 0.
bool coverageTrimAllowed() {
    if (!pipelineSavings.trimToCoverage || !glIsEnabled(GL_TEXTURE_2D) ||
        glIsEnabled(GL_TEXTURE_GEN_S) || glIsEnabled(GL_TEXTURE_GEN_T) ||
        !fragmentKeepsZero(true) || !writesColourOnlyByAdding()) {
        return false;
    }
    GLint src = GL_ONE;
    GLint dst = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    if (!blendKeepsDestination(src, dst, true, false)) {
        return false;
    }
    GLint minFilter = GL_LINEAR;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    if (minFilter != GL_LINEAR && minFilter != GL_NEAREST) {
        return false;
    }
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    for (int i = 0; i < 16; ++i) {
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) {
            return false;
        }
    }
    return true;
}

// The largest texel value that the current colour turns into a fragment value of 0 in every
// channel, with a margin for the rasteriser's 8-bit colour and rounding: v x (255 c + 1) / 255
// stays below 0.45 of a level.
int32_t texelLimitOfCurrentColour() {
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    return coverageTexelLimit(colour);
}

void emitCoveredPolygon(const CoveragePolygon& polygon) {
    if (polygon.corners < 3) {
        return;
    }
    glBegin(GL_TRIANGLE_FAN);
    for (int32_t i = 0; i < polygon.corners; ++i) {
        glTexCoord2f(polygon.u[i], polygon.v[i]);
        glVertex3f(2.0f * polygon.u[i] - 1.0f, 2.0f * polygon.v[i] - 1.0f, 0.0f);
    }
    glEnd();
}

// Whether the unit quad lies on one side of the eye plane. The fog coordinate is the eye depth's
// magnitude, interpolated between corners: across the plane it is not linear, and corners of a
// smaller polygon would fog it differently.
bool quadOnOneSideOfEye() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    int behind = 0;
    for (const float x : {-1.0f, 1.0f}) {
        for (const float y : {-1.0f, 1.0f}) {
            const float z = m[2] * x + m[6] * y + m[14];
            const float w = m[3] * x + m[7] * y + m[15];
            if (w <= 0.0f || z == 0.0f) {
                return false;
            }
            behind += z < 0.0f ? 1 : 0;
        }
    }
    return behind == 0 || behind == 4;
}

// The unit quad with the whole texture, or the part of it where the texture adds anything.
void emitCoveredUnitQuad(const TextureCoverage* coverage) {
    if (coverage == nullptr || !coverageTrimAllowed() ||
        (glIsEnabled(GL_FOG) && !quadOnOneSideOfEye())) {
        emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
        return;
    }
    // At a colour so bright that only black texels could go, the cut would gain little, and the
    // fan's own rounding of texture coordinates would show at full strength.
    const int32_t limit = texelLimitOfCurrentColour();
    if (limit < kLeastCoverageCutLimit) {
        emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
        return;
    }
    emitCoveredPolygon(coverageWithin(*coverage, limit));
}

// Black fog folded into the current colour for a quad at one eye depth, and undone after it.
struct FogFold {
    bool folded = false;
    GLfloat colour[4] = {};
};

// The fog factor of eye depth `depth` under the current fog mode; false for a mode it cannot
// fold.
bool fogFactorAt(double depth, double& factor) {
    GLint mode = GL_EXP;
    glGetIntegerv(GL_FOG_MODE, &mode);
    GLfloat density = 1.0f;
    glGetFloatv(GL_FOG_DENSITY, &density);
    if (mode == GL_EXP) {
        factor = std::exp(-density * depth);
    } else if (mode == GL_EXP2) {
        factor = std::exp(-(density * depth) * (density * depth));
    } else if (mode == GL_LINEAR) {
        GLfloat start = 0.0f;
        GLfloat end = 1.0f;
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        if (end == start) {
            return false;
        }
        factor = (end - depth) / (double(end) - start);
    } else {
        return false;
    }
    factor = std::clamp(factor, 0.0, 1.0);
    return true;
}

// With the billboard's matrix loaded: every corner of the quad is at eye depth -m[14], so the
// fog factor is one number. The colour is clamped first, as the fragment colour would be.
FogFold foldBillboardFog() {
    FogFold fold;
    if (!pipelineSavings.foldBillboardFog || !glIsEnabled(GL_FOG) || !fragmentKeepsZero(true)) {
        return fold;
    }
    GLint source = GL_FRAGMENT_DEPTH;
    glGetIntegerv(GL_FOG_COORD_SRC, &source);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const bool oneDepth = m[2] == 0.0f && m[6] == 0.0f && m[10] == 0.0f && m[3] == 0.0f &&
                          m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
    double factor = 1.0;
    if (source != GL_FRAGMENT_DEPTH || !oneDepth || !fogFactorAt(std::fabs(m[14]), factor)) {
        return fold;
    }
    glGetFloatv(GL_CURRENT_COLOR, fold.colour);
    GLfloat folded[4];
    for (int i = 0; i < 3; ++i) {
        folded[i] = static_cast<GLfloat>(std::clamp(double(fold.colour[i]), 0.0, 1.0) * factor);
    }
    folded[3] = fold.colour[3];
    glColor4fv(folded);
    glDisable(GL_FOG);
    fold.folded = true;
    return fold;
}

void unfoldFog(const FogFold& fold) {
    if (fold.folded) {
        glEnable(GL_FOG);
        glColor4fv(fold.colour);
    }
}

} // namespace

bool drawChangesNothing() {
    if (!pipelineSavings.skipInvisibleDraws) {
        return false;
    }
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    bool rgbZero = isZero(colour, 3);
    bool alphaZero = isZero(colour + 3, 1);
    if ((!rgbZero && !alphaZero) || !writesColourOnlyByAdding()) {
        return false;
    }
    rgbZero = rgbZero && fragmentKeepsZero(true);
    alphaZero = alphaZero && fragmentKeepsZero(false);
    GLint src = GL_ONE;
    GLint dst = GL_ZERO;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    return blendKeepsDestination(src, dst, rgbZero, alphaZero);
}

bool coverageTrimUsable() {
    return coverageTrimAllowed();
}

int32_t coverageTexelLimit(const float rgb[3]) {
    double peak = 0.0;
    for (int i = 0; i < 3; ++i) {
        peak = std::max(peak, std::clamp(static_cast<double>(rgb[i]), 0.0, 1.0));
    }
    return static_cast<int32_t>(std::min(255.0, 0.45 * 255.0 / (255.0 * peak + 1.0)));
}

void drawCoveredBillboard(const TextureCoverage* coverage, const double* angle, const double* sx,
                          const double* sy) {
    setUpBillboard(angle, sx, sy);
    if (drawChangesNothing()) {
        return;
    }
    const FogFold fold = foldBillboardFog();
    emitCoveredUnitQuad(coverage);
    unfoldFog(fold);
}

void drawCoveredUnitQuad(const TextureCoverage* coverage) {
    if (!drawChangesNothing()) {
        emitCoveredUnitQuad(coverage);
    }
}

void loadBillboardMatrix(const double* angle, const double* sx, const double* sy) {
    setUpBillboard(angle, sx, sy);
}

bool skipBlankDraw(double gain) {
    return pipelineSavings.skipInvisibleDraws && gain <= 0.0;
}

void drawBillboard(const double* angle, const double* sx, const double* sy) {
    setUpBillboard(angle, sx, sy);
    if (!drawChangesNothing()) {
        emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
    }
}

void drawBillboardTiled2(const double* angle, const double* sx, const double* sy) {
    setUpBillboard(angle, sx, sy);
    if (!drawChangesNothing()) {
        emitQuad(0.0f, 0.0f, 2.0f, 2.0f);
    }
}

void drawBillboardTiled3(const double* angle, const double* sx, const double* sy) {
    setUpBillboard(angle, sx, sy);
    if (!drawChangesNothing()) {
        emitQuad(0.0f, 0.0f, 3.0f, 3.0f);
    }
}

void drawBillboardUnrotated(const double* sx, const double* sy) {
    setUpBillboard(nullptr, sx, sy);
    if (!drawChangesNothing()) {
        emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
    }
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
    if (!drawChangesNothing()) {
        emitQuad(s0, t0, s0 + 0.5f, t0 + 0.5f);
    }
}

void drawScreenCopyBillboard(int32_t size, const double* angle, const double* sx,
                             const double* sy) {
    setUpBillboard(angle, sx, sy);
    if (drawChangesNothing()) {
        return;
    }
    if (size >= 640) {
        emitQuad(0.0f, 0.0f, kScreenCopyU, kScreenCopyV);
    } else {
        emitQuad(0.0f, 0.0f, 1.0f, 1.0f);
    }
}

namespace {

// Texture extent of the strip for its size argument.
void stripExtent(int32_t size, float& u, float& v) {
    u = 1.0f;
    v = 1.0f;
    if (size == 640) {
        u = kSmallCopyU;
        v = kSmallCopyV;
    } else if (size == 800) {
        u = kScreenCopyU;
        v = kScreenCopyV;
    }
}

// The sideways offset of every row, as the strip's vertices carry it.
void stripRowOffsets(int32_t size, const float* samples, int32_t first, int32_t last,
                     double amplitude, int32_t period, std::vector<float>& out) {
    const int32_t band = std::max(period, 1);
    out.resize(static_cast<size_t>(std::max(size, 0)));
    for (int32_t i = 0; i < size; ++i) {
        const double h = static_cast<double>(i) / size;
        const int32_t k = first + static_cast<int32_t>((last - first) * h);
        const double sign = (i / band) % 2 == 1 ? 1.0 : -1.0;
        out[static_cast<size_t>(i)] = static_cast<float>(sign * samples[k] * amplitude);
    }
}

void drawStripRows(int32_t size, const std::vector<float>& offsets, float extentU, float extentV) {
    glBegin(GL_QUAD_STRIP);
    for (int32_t i = 0; i < size; ++i) {
        const double h = static_cast<double>(i) / size;
        const float x = offsets[static_cast<size_t>(i)];
        const float y = static_cast<float>(2.0 * h - 1.0);
        const float v = static_cast<float>(h * extentV);
        glTexCoord2f(0.0f, v);
        glVertex3f(x - 1.0f, y, 0.0f);
        glTexCoord2f(extentU, v);
        glVertex3f(x + 1.0f, y, 0.0f);
    }
    glEnd();
}

// Rows the single pass takes; taller strips are drawn row by row.
constexpr int32_t kStripPassRows = 1024;

const char* const kStripVertex = R"(#version 120
void main() {
    gl_Position = ftransform();
    gl_FrontColor = gl_Color;
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

// gl_TexCoord[0] is the strip's own coordinate: x across (-1 .. 1 without offset), y up the rows
// (-1 at row 0). Between two rows the offset is interpolated, as the strip's sheared bands do;
// the texture coordinate is then what fixed function would interpolate, modulated by the colour.
const char* const kStripFragment = R"(#version 120
uniform sampler2D image;
uniform float rowOffset[1024];
uniform float rows;
uniform vec2 extent;
void main() {
    vec2 p = gl_TexCoord[0].xy;
    float h = (p.y + 1.0) * 0.5;
    float r = h * rows;
    if (r < 0.0 || r > rows - 1.0) {
        discard;
    }
    float band = min(floor(r), rows - 2.0);
    int i = int(band);
    float offset = mix(rowOffset[i], rowOffset[i + 1], r - band);
    float u = (p.x - offset + 1.0) * 0.5;
    if (u < 0.0 || u > 1.0) {
        discard;
    }
    vec4 t = gl_TextureMatrix[0] * vec4(u * extent.x, h * extent.y, 0.0, 1.0);
    gl_FragColor = gl_Color * texture2DProj(image, t.xyw);
}
)";

// The single pass stands in for fixed-function drawing only where it draws the same: modulated 2D
// texturing on unit 0 and nothing else in the colour path.
bool singlePassStripUsable(int32_t size) {
    if (!pipelineSavings.singlePassWavyStrip || size < 2 || size > kStripPassRows) {
        return false;
    }
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    if (renderMode != GL_RENDER || unit != GL_TEXTURE0 || !glIsEnabled(GL_TEXTURE_2D)) {
        return false;
    }
    for (GLenum cap : {GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                       GL_FOG, GL_LIGHTING, GL_COLOR_SUM}) {
        if (glIsEnabled(cap)) {
            return false;
        }
    }
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode == GL_MODULATE && builtInFixedFunctionActive();
}

// A rectangle of window pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
};

PixelBox intersect(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Where fragments can land: the viewport, within the scissor box while the test is on.
PixelBox drawableBox() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    PixelBox box{viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]};
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint scissor[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        box = intersect(box,
                        {scissor[0], scissor[1], scissor[0] + scissor[2], scissor[1] + scissor[3]});
    }
    return box;
}

// The window pixels whose centres lie at least a pixel inside every row of the strip: right of
// the rightmost left edge, left of the leftmost right edge, between the first and the last row.
// Empty unless the billboard lies flat in front of the viewer (window position affine in the
// strip's own x and y).
PixelBox stripInterior(const std::vector<float>& offsets, int32_t size) {
    const auto range = std::minmax_element(offsets.begin(), offsets.end());
    const double left = *range.second - 1.0;
    const double right = *range.first + 1.0;
    const double bottom = -1.0;
    const double top = 2.0 * (static_cast<double>(size - 1) / size) - 1.0;
    if (left >= right) {
        return {};
    }
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double wx[4];
    double wy[4];
    const double corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    for (int c = 0; c < 4; ++c) {
        double eye[4];
        double clip[4];
        for (int r = 0; r < 4; ++r) {
            eye[r] =
                modelview[r] * corners[c][0] + modelview[4 + r] * corners[c][1] + modelview[12 + r];
        }
        for (int r = 0; r < 4; ++r) {
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] +
                      projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
        }
        if (!(clip[3] > 0.0)) {
            return {};
        }
        wx[c] = viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2];
        wy[c] = viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3];
    }
    constexpr double kAligned = 1e-3; // pixels
    if (std::fabs(wx[0] - wx[3]) > kAligned || std::fabs(wx[1] - wx[2]) > kAligned ||
        std::fabs(wy[0] - wy[1]) > kAligned || std::fabs(wy[2] - wy[3]) > kAligned) {
        return {};
    }
    constexpr double kMargin = 1.0; // pixels between an edge and the nearest pixel centre used
    const double xLow = std::min(wx[0], wx[1]) + kMargin;
    const double xHigh = std::max(wx[0], wx[1]) - kMargin;
    const double yLow = std::min(wy[0], wy[3]) + kMargin;
    const double yHigh = std::max(wy[0], wy[3]) - kMargin;
    // Pixel c is inside when its centre c + 0.5 is.
    return {static_cast<int>(std::ceil(xLow - 0.5)), static_cast<int>(std::ceil(yLow - 0.5)),
            static_cast<int>(std::floor(xHigh - 0.5)) + 1,
            static_cast<int>(std::floor(yHigh - 0.5)) + 1};
}

void drawStripPass(BuiltInProgram program, int32_t size, const std::vector<float>& offsets,
                   float extentU, float extentV) {
    setBuiltInFloatArray(program, "rowOffset", offsets.data(), size);
    setBuiltInFloat(program, "rows", static_cast<float>(size));
    setBuiltInFloat2(program, "extent", extentU, extentV);
    const auto range = std::minmax_element(offsets.begin(), offsets.end());
    const float left = *range.first - 1.0f;
    const float right = *range.second + 1.0f;
    const float bottom = -1.0f;
    const float top = static_cast<float>(2.0 * (static_cast<double>(size - 1) / size) - 1.0);
    useBuiltInProgram(program);
    glBegin(GL_QUADS);
    glTexCoord2f(left, bottom);
    glVertex3f(left, bottom, 0.0f);
    glTexCoord2f(right, bottom);
    glVertex3f(right, bottom, 0.0f);
    glTexCoord2f(right, top);
    glVertex3f(right, top, 0.0f);
    glTexCoord2f(left, top);
    glVertex3f(left, top, 0.0f);
    glEnd();
    useBuiltInProgram(0);
}

// The strip's interior in one pass and the pixels around it, where its edges run, row by row as
// before, each part under its own scissor box: the edges stay exactly where the rasteriser puts
// them and no pixel is drawn twice. False (nothing drawn) when the interior is too small to gain
// from it or the program is missing.
bool drawStripInOnePass(int32_t size, const std::vector<float>& offsets, float extentU,
                        float extentV) {
    const PixelBox region = drawableBox();
    const PixelBox inside = intersect(stripInterior(offsets, size), region);
    if (inside.area() * 4 < region.area()) {
        return false;
    }
    const BuiltInProgram program = builtInProgram("wavy strip", kStripVertex, kStripFragment);
    if (program == 0) {
        return false;
    }
    const GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint scissor[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glEnable(GL_SCISSOR_TEST);
    const PixelBox around[4] = {{region.x0, region.y0, region.x1, inside.y0},
                                {region.x0, inside.y1, region.x1, region.y1},
                                {region.x0, inside.y0, inside.x0, inside.y1},
                                {inside.x1, inside.y0, region.x1, inside.y1}};
    for (const PixelBox& box : around) {
        if (!box.empty()) {
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            drawStripRows(size, offsets, extentU, extentV);
        }
    }
    glScissor(inside.x0, inside.y0, inside.x1 - inside.x0, inside.y1 - inside.y0);
    drawStripPass(program, size, offsets, extentU, extentV);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissorWasOn) {
        glDisable(GL_SCISSOR_TEST);
    }
    return true;
}

} // namespace

namespace {

// The window pixels around the part of the strip whose texture coordinates fall in the bounding
// box of `polygon`, a pixel wider on every side; false when the strip is not wholly in front of
// the viewer. Strip row offset o puts texture coordinate (u, v) at x = o + 2 u / extentU - 1,
// y = 2 v / extentV - 1.
bool coveredStripBox(const CoveragePolygon& polygon, const std::vector<float>& offsets,
                     float extentU, float extentV, PixelBox& box) {
    const auto us = std::minmax_element(polygon.u, polygon.u + polygon.corners);
    const auto vs = std::minmax_element(polygon.v, polygon.v + polygon.corners);
    const auto shift = std::minmax_element(offsets.begin(), offsets.end());
    const double left = *shift.first + 2.0 * *us.first / extentU - 1.0;
    const double right = *shift.second + 2.0 * *us.second / extentU - 1.0;
    const double bottom = 2.0 * *vs.first / extentV - 1.0;
    const double top = 2.0 * *vs.second / extentV - 1.0;
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double xLow = 1e30;
    double xHigh = -1e30;
    double yLow = 1e30;
    double yHigh = -1e30;
    for (const double x : {left, right}) {
        for (const double y : {bottom, top}) {
            double eye[4];
            double clip[4];
            for (int r = 0; r < 4; ++r) {
                eye[r] = modelview[r] * x + modelview[4 + r] * y + modelview[12 + r];
            }
            for (int r = 0; r < 4; ++r) {
                clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] +
                          projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
            }
            if (!(clip[3] > 0.0)) {
                return false;
            }
            const double wx = viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2];
            const double wy = viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3];
            xLow = std::min(xLow, wx);
            xHigh = std::max(xHigh, wx);
            yLow = std::min(yLow, wy);
            yHigh = std::max(yHigh, wy);
        }
    }
    // A part of a plane in front of the viewer projects inside its corners' bounding box.
    constexpr double kLimit = 1e6;
    box = {static_cast<int>(std::floor(std::max(xLow, -kLimit))) - 1,
           static_cast<int>(std::floor(std::max(yLow, -kLimit))) - 1,
           static_cast<int>(std::ceil(std::min(xHigh, kLimit))) + 1,
           static_cast<int>(std::ceil(std::min(yHigh, kLimit))) + 1};
    return true;
}

void drawStripBody(int32_t size, const std::vector<float>& offsets, float extentU, float extentV) {
    if (singlePassStripUsable(size) && drawStripInOnePass(size, offsets, extentU, extentV)) {
        return;
    }
    drawStripRows(size, offsets, extentU, extentV);
}

void drawStrip(const TextureCoverage* coverage, int32_t size, const double* sx, const double* sy,
               const float* samples, int32_t first, int32_t last, const double* amplitude,
               int32_t period) {
    setUpBillboard(nullptr, sx, sy);
    if (drawChangesNothing()) {
        return;
    }
    float extentU = 1.0f;
    float extentV = 1.0f;
    stripExtent(size, extentU, extentV);
    std::vector<float> offsets;
    stripRowOffsets(size, samples, first, last, *amplitude, period, offsets);
    PixelBox covered;
    if (coverage == nullptr || size < 1 || !coverageTrimAllowed()) {
        drawStripBody(size, offsets, extentU, extentV);
        return;
    }
    const CoveragePolygon& polygon = coverageWithin(*coverage, texelLimitOfCurrentColour());
    if (polygon.corners < 3) {
        return; // the texture adds nothing anywhere
    }
    if (!coveredStripBox(polygon, offsets, extentU, extentV, covered)) {
        drawStripBody(size, offsets, extentU, extentV);
        return;
    }
    // Every pixel inside the narrowed scissor box is drawn as before; the others add nothing.
    const PixelBox box = intersect(drawableBox(), covered);
    if (box.empty()) {
        return;
    }
    const GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint scissor[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    glEnable(GL_SCISSOR_TEST);
    drawStripBody(size, offsets, extentU, extentV);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissorWasOn) {
        glDisable(GL_SCISSOR_TEST);
    }
}

} // namespace

void drawWavyScreenStrip(int32_t size, const double* sx, const double* sy, const float* samples,
                         int32_t first, int32_t last, const double* amplitude, int32_t period) {
    drawStrip(nullptr, size, sx, sy, samples, first, last, amplitude, period);
}

void drawCoveredWavyScreenStrip(const TextureCoverage* coverage, int32_t size, const double* sx,
                                const double* sy, const float* samples, int32_t first, int32_t last,
                                const double* amplitude, int32_t period) {
    drawStrip(coverage, size, sx, sy, samples, first, last, amplitude, period);
}

namespace {

void emitVertex(const Vector3& p, float s, float t) {
    glTexCoord2f(s, t);
    glVertex3f(p.x, p.y, p.z);
}

// A quad strip from client arrays of positions (three per vertex) and unit-0 texture coordinates
// (two per vertex), with the current colour; the client array state is left as it was found
// (vertex and texture coordinate arrays off, client unit 0 active).
void drawQuadStripArrays(const std::vector<float>& positions, const std::vector<float>& texCoords) {
    const GLsizei count = static_cast<GLsizei>(positions.size() / 3);
    if (count == 0) {
        return;
    }
    GLint clientUnit = GL_TEXTURE0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
    if (clientUnit != GL_TEXTURE0) {
        ext::glClientActiveTextureARB(GL_TEXTURE0);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
    glDrawArrays(GL_QUAD_STRIP, 0, count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (clientUnit != GL_TEXTURE0) {
        ext::glClientActiveTextureARB(static_cast<GLenum>(clientUnit));
    }
}

// The strip shared by the three tubes: positions from Spline::frame at parameterAt(i), each pair
// spread sideways across the view direction. It goes to GL as one draw from client arrays, not
// vertex by vertex: in immediate mode the driver decides by how many vertices wait in its own
// vertex buffer whether the colour set before glBegin travels with every vertex or stays the
// current colour, and llvmpipe rounds the two a level apart. How many wait depends on everything
// drawn before in the context (where the buffer last filled up), so the strip's pixels would
// depend on what ran before the scene. An array draw always takes the current colour.
template <typename Parameter, typename VCoordinate>
void drawCameraFacingStrip(const Vector3& eye, Spline* spline, int32_t segments, double halfWidth,
                           int32_t glTexture, Parameter parameterAt, VCoordinate vAt) {
    if (spline == nullptr || spline->count <= 0 || spline->points.empty()) {
        return;
    }
    // Binding the texture already bound changes nothing, but the driver would still treat it as
    // a change; scenes draw hundreds of strips with one texture in a row.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (bound != glTexture) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(glTexture));
    }
    spline->channels = 1;
    const float width = static_cast<float>(halfWidth);
    const size_t pairs = static_cast<size_t>(std::max(segments, 0));
    std::vector<float> positions;
    std::vector<float> texCoords;
    positions.reserve(6 * pairs);
    texCoords.reserve(4 * pairs);
    Vector3 previous(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < segments; ++i) {
        Vector3 p;
        spline->frame(parameterAt(i), &p, nullptr, nullptr);
        Vector3 side = cross(subtract(eye, p), subtract(p, previous));
        normalize(side);
        side = scale(side, width);
        const float v = static_cast<float>(vAt(i));
        const Vector3 left = add(p, side);
        const Vector3 right = subtract(p, side);
        positions.insert(positions.end(), {left.x, left.y, left.z, right.x, right.y, right.z});
        texCoords.insert(texCoords.end(), {0.0f, v, 1.0f, v});
        previous = p;
    }
    drawQuadStripArrays(positions, texCoords);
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
    if (drawChangesNothing()) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(firstGlTexture + 5));
        return;
    }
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

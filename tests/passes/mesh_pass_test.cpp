// The shadowed scene pass and mesh drawing on real GL: where a receiver lands in the screen copy,
// the object transform handed to the vertex program, draw fractions and object selection,
// material textures, and the object world matrix read back from the texture-matrix stack.
#include "passes_fixture.h"

#include "math/matrix4.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/passes.h"

#include <cmath>

using passtest::makeTexture;
using passtest::ObjectBuilder;
using passtest::PassTest;
using passtest::putMesh;
using passtest::readTexture;
using passtest::writeSource;
using testgl::readPixel;

namespace {

// A float pi, used for the quarter turns in the animation node below.
constexpr float kPi = 3.14159265358979f;

bool isEnabled(GLenum cap) {
    return glIsEnabled(cap) == GL_TRUE;
}

// OpenGL stores matrices column-major, so the diagonal sits at indices 0, 5, 10 and 15, where i %
// 5 == 0. Passes and matrix helpers must leave the texture matrix as the identity.
bool textureMatrixIsIdentity() {
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    for (int i = 0; i < 16; ++i) {
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) {
            return false;
        }
    }
    return true;
}

// Clip position through ModelViewObject; the eye positions passed on for the fragment stage.
const char* kVertexSource = R"(#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewLightProj;
uniform mat4 ModelViewObject;
uniform vec3 CameraPos;
uniform vec3 LightPos;
void main() {
    gl_Position = ModelViewProj * ModelViewObject * gl_Vertex;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[2] = vec4(CameraPos, 1.0);
    gl_TexCoord[3] = vec4(LightPos, 1.0);
}
)";

// Red, camera eye z / 10 in green, light eye z / 10 in blue.
const char* kEyeFragmentSource = R"(#version 120
void main() { gl_FragColor = vec4(1.0, gl_TexCoord[2].z / 10.0, gl_TexCoord[3].z / 10.0, 1.0); }
)";

// Normal map red, colour map green, decal blue.
const char* kMaterialFragmentSource = R"(#version 120
uniform sampler2D decal;
uniform sampler2D texture;
uniform sampler2D texture2;
void main() {
    vec2 uv = gl_TexCoord[0].st;
    gl_FragColor = vec4(texture2D(texture, uv).r, texture2D(texture2, uv).g,
                        texture2D(decal, uv).b, 1.0);
}
)";

// An effect uses two consecutive program slots, vertex at the effect number and fragment at +1, so
// 500/501 and 510/511 stay apart.
constexpr int32_t kEyeEffect = 500;
constexpr int32_t kMaterialEffect = 510;
constexpr int32_t kDepthSlot = 70;
constexpr int32_t kScreenCopySlot = 71;
constexpr int32_t kDecalSlot = 72;
constexpr int32_t kReceiverMesh = 7;
// No test loads a program into this slot.
constexpr int32_t kEmptyProgramSlot = 950;

// A global, because drawReceiver's callback signature carries only the context. The test sets it
// before the pass runs.
CameraRecord lightRecord;

void drawReceiver(DemoContext& ctx) {
    drawShadowReceiver(ctx, kReceiverMesh, kDecalSlot, kDecalSlot, kEyeEffect, sceneCamera(ctx),
                       lightRecord, 0.0);
}

TEST_F(PassTest, ShadowedSceneCopiesTheReceiverWhereTheCameraSeesIt) {
    // No mesh file exists at this path. The test then puts the receiver geometry into
    // kReceiverMesh directly.
    prepareShadowEffect(ctx, writeSource("vertex_eye.glsl", kVertexSource).c_str(),
                        writeSource("fragment_eye.glsl", kEyeFragmentSource).c_str(),
                        "no-such-dir/none.3ds", kReceiverMesh, kDepthSlot, 32, kEyeEffect);
    GLint compareMode = 0;
    glBindTexture(GL_TEXTURE_2D, ctx.textureNames[kDepthSlot]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compareMode);
    // The depth texture is set up for depth comparison, which the shadow lookup needs.
    EXPECT_EQ(compareMode, GL_COMPARE_R_TO_TEXTURE);

    ObjectBuilder quad;
    // A quad from (0.5, 0.5) to (2.5, 1.5) at z 0. It is off-centre so that its position in the
    // copy shows where the camera projects it.
    quad.quad(0.5f, 0.5f, 2.5f, 1.5f, 0.0f);
    putMesh(kReceiverMesh, {quad.object});
    // A black 1024 texture, bigger than the 800 x 600 viewport. Pixels outside the copied area
    // therefore stay black.
    const GLuint screenCopy = makeTexture(1024, 0, 0, 0);
    setSlot(kScreenCopySlot, screenCopy);
    const double eye[3] = {0, 0, 5}, centre[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    setCamera(ctx, &eye[0], &eye[1], &eye[2], &centre[0], &centre[1], &centre[2], &up[0], &up[1],
              &up[2]);
    // Moving the light to z 8 makes LightPos differ from CameraPos, so the blue and green channels
    // can be told apart.
    lightRecord = sceneCamera(ctx);
    lightRecord.eye = Vector3(0, 0, 8);

    renderShadowedScene(ctx, target(), nullptr, drawReceiver, kDepthSlot, 32, kEyeEffect,
                        sceneCamera(ctx), lightRecord, kScreenCopySlot);

    // After the pass, the offscreen context must be current and the GL state back at its defaults:
    // texturing and depth on, the listed caps off, profiles off, casterPass cleared.
    EXPECT_EQ(platformCurrentGlContext(), target().bufferRC);
    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(isEnabled(GL_DEPTH_TEST));
    for (GLenum off : {GL_BLEND, GL_CULL_FACE, GL_LIGHTING, GL_POLYGON_OFFSET_FILL}) {
        EXPECT_FALSE(isEnabled(off)) << off;
    }
    EXPECT_TRUE(textureMatrixIsIdentity());
    EXPECT_FALSE(gpuIsProfileEnabled(kGpuProfileVertex));
    EXPECT_FALSE(gpuIsProfileEnabled(kGpuProfileFragment));
    EXPECT_FALSE(ctx.casterPass);

    restoreWindowProjection(ctx, target());
    const passtest::TextureImage copy = readTexture(screenCopy);
    // 75 degrees at distance 5 over an 800 x 600 viewport: x 452..660, y 339..417.
    const unsigned char* inside = copy.at(556, 378);
    EXPECT_EQ(inside[0], 255);
    // Eye z over 10, scaled to 255: 5 / 10 * 255 = 127.5 gives 128, and 8 / 10 * 255 = 204.
    EXPECT_NEAR(inside[1], 128, 1); // CameraPos z = 5
    EXPECT_NEAR(inside[2], 204, 1); // LightPos z = 8
    // Points just past each edge of the box, and two well away from it, must stay black.
    for (auto [x, y] : {std::pair{440, 378}, std::pair{670, 378}, std::pair{556, 330},
                        std::pair{556, 425}, std::pair{244, 378}, std::pair{556, 222}}) {
        EXPECT_EQ(copy.at(x, y)[0], 0) << x << ", " << y;
    }
    EXPECT_EQ(copy.at(900, 700)[0], 0) << "nothing outside the 800 x 600 copy";
    glDeleteTextures(1, &screenCopy);
}

// Records ctx.casterPass as seen inside the caster callback, so the test can check it was set
// during that phase and cleared afterwards.
bool casterSawCasterPass = false;

void drawCaster(DemoContext& ctx) {
    casterSawCasterPass = ctx.casterPass;
    const double time = 0.0;
    drawMeshWithEffect(ctx, kReceiverMesh, 0, &time, 0, 0, kEyeEffect);
}

TEST_F(PassTest, CasterDepthSeenFromTheLightIsCopiedIntoTheDepthTexture) {
    prepareShadowEffect(ctx, writeSource("vertex_eye.glsl", kVertexSource).c_str(),
                        writeSource("fragment_eye.glsl", kEyeFragmentSource).c_str(),
                        "no-such-dir/none.3ds", kReceiverMesh, kDepthSlot, 32, kEyeEffect);
    ObjectBuilder quad;
    quad.quad(-1, -1, 1, 1, 0);
    putMesh(kReceiverMesh, {quad.object});
    setSlot(kScreenCopySlot, makeTexture(1024, 0, 0, 0));
    CameraRecord light;
    light.eye = Vector3(0, 0, 5);
    light.up = Vector3(0, 1, 0);

    // The caster phase enables no depth test of its own: it writes depth in the state the
    // previous frame's scene phase left, so the first frame of a fresh buffer casts nothing.
    selectOffscreenBuffer(target());
    glDisable(GL_DEPTH_TEST);
    for (int frame = 0; frame < 2; ++frame) {
        renderShadowedScene(ctx, target(), drawCaster, nullptr, kDepthSlot, 32, kEyeEffect, light,
                            light, kScreenCopySlot);
    }
    EXPECT_TRUE(casterSawCasterPass);
    EXPECT_FALSE(ctx.casterPass);

    restoreWindowProjection(ctx, target());
    std::vector<float> depth(32 * 32);
    glBindTexture(GL_TEXTURE_2D, ctx.textureNames[kDepthSlot]);
    // Depth is read as 32 x 32 floats, row-major, so the index is y * 32 + x.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    // The quad covers pixels 12..19 of the 32 x 32 light view; the rest stays cleared.
    EXPECT_LT(depth[16 * 32 + 16], 0.99f);
    EXPECT_GT(depth[16 * 32 + 16], 0.5f);
    EXPECT_EQ(depth[2 * 32 + 2], 1.0f);
    EXPECT_EQ(depth[16 * 32 + 25], 1.0f);
    // The screen copy was created inline, so it is deleted through the slot's name.
    GLuint copy = ctx.textureNames[kScreenCopySlot];
    glDeleteTextures(1, &copy);
}

// Fixed-function draws captured in feedback mode: one polygon per drawn triangle.
class MeshDrawTest : public PassTest {
protected:
    static constexpr int32_t kMesh = 8;

    void SetUp() override {
        PassTest::SetUp();
        // When the base fixture skipped the test, no geometry is built.
        if (IsSkipped()) {
            return;
        }
        // Object 0: five thin triangles stacked in y on the left; object 1: two on the right.
        ObjectBuilder left, right;
        for (int k = 0; k < 5; ++k) {
            // The triangle bases sit at y = -0.9, -0.55, -0.2, 0.15 and 0.5, each 0.3 high. Their
            // order in y matches their order in the face list.
            const float y = -0.9f + 0.35f * k;
            left.triangleOf(Vector3(-0.9f, y, 0), Vector3(-0.1f, y, 0),
                            Vector3(-0.5f, y + 0.3f, 0));
        }
        for (int k = 0; k < 2; ++k) {
            // The right object's bases sit at y = -0.5 and 0.0, each 0.4 high, all at x > 0.
            const float y = -0.5f + 0.5f * k;
            right.triangleOf(Vector3(0.1f, y, 0), Vector3(0.9f, y, 0), Vector3(0.5f, y + 0.4f, 0));
        }
        putMesh(kMesh, {left.object, right.object});
    }

    // Window x and y of the drawn triangles' first corners.
    std::vector<testgl::FeedbackVertex> drawnCorners() {
        const double time = 0.0;
        // In feedback mode nothing is rasterised. Each drawn triangle comes back as a polygon
        // token with window coordinates, and other tokens are dropped.
        const auto primitives = testgl::captureFeedback(
            [&] { drawMeshWithEffect(ctx, kMesh, 0, &time, 0, 0, kEmptyProgramSlot); });
        std::vector<testgl::FeedbackVertex> corners;
        for (const auto& p : primitives) {
            if (p.token == GL_POLYGON_TOKEN) {
                corners.push_back(p.vertices.at(0));
            }
        }
        return corners;
    }
};

TEST_F(MeshDrawTest, DrawFractionAndOnlyObjectChooseTheTriangles) {
    struct Case {
        float fraction;
        int32_t only;
        int left, right; // triangles drawn per object
    };
    // At fraction 0.5, 5 faces give 7 indices and so 2 whole triangles, while 2 faces give 3
    // indices and 1 triangle. only 1 draws only object 1, and 2 matches no object. Fractions
    // outside 0..1 clamp to the full or empty index range.
    const Case cases[] = {
        {1.0f, -1, 5, 2}, {0.0f, -1, 0, 0},  {0.5f, -1, 2, 1}, // 7 and 3 indices
        {1.0f, 1, 0, 2},  {1.0f, 2, 0, 0},                     // beyond the object count
        {2.0f, -1, 5, 2}, {-1.0f, -1, 0, 0},                   // never past the index array
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fraction << " only " << c.only);
        ctx.drawFraction = c.fraction;
        ctx.onlyObject = c.only;
        int left = 0, right = 0;
        float highestLeft = -1.0f;
        for (const auto& v : drawnCorners()) {
            (v.x < width() / 2 ? left : right)++;
            if (v.x < width() / 2) {
                highestLeft = std::max(highestLeft, v.y);
            }
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        if (c.left == 2) { // the first half of the face list: the two lowest triangles
            // The second triangle's base is at y = -0.55, which is window y = height * 0.45 / 2,
            // plus one pixel of slack. The third triangle, at -0.2, would lie above this bound.
            EXPECT_LT(highestLeft, height() * (1.0f + (-0.9f + 0.35f)) / 2.0f + 1.0f);
        }
    }
    // Drawing must leave the texture matrix as the identity and no client array enabled.
    EXPECT_TRUE(textureMatrixIsIdentity());
    for (GLenum array :
         {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY}) {
        EXPECT_FALSE(isEnabled(array)) << array;
    }
}

TEST(DrawnIndexCount, TruncatesThreeIndicesPerFaceAndStaysInsideTheArray) {
    struct Case {
        int32_t faces;
        float fraction;
        int32_t count;
    };
    // The count is faces * 3 * fraction, truncated and kept within 0..faces * 3. For example, 5 *
    // 3 * 0.5 = 7.5 gives 7, 3 * 3 * 0.34 = 3.06 gives 3, and 1.5 clamps to 15.
    for (const Case& c : {Case{5, 0.5f, 7}, Case{5, 1.0f, 15}, Case{5, 0.0f, 0}, Case{0, 1.0f, 0},
                          Case{3, 0.34f, 3}, Case{5, 1.5f, 15}, Case{5, -0.5f, 0}}) {
        EXPECT_EQ(drawnIndexCount(c.faces, c.fraction), c.count) << c.faces << " x " << c.fraction;
    }
}

// The object transform as the vertex program sees it: a small quad right of centre drawn with
// the effect pair in the window, identity projection and modelview.
class ObjectTransformTest : public PassTest {
protected:
    static constexpr int32_t kMesh = 9;

    void SetUp() override {
        PassTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        loadEffectPair(ctx, writeSource("vertex_eye.glsl", kVertexSource).c_str(),
                       writeSource("fragment_eye.glsl", kEyeFragmentSource).c_str(), kEyeEffect);
        ObjectBuilder quad;
        // The quad spans x 0.3..0.7 and y -0.1..0.1, so its untransformed centre is (0.5, 0).
        quad.quad(0.3f, -0.1f, 0.7f, 0.1f, 0.0f);
        putMesh(kMesh, {quad.object});
    }

    // Whether the pixel at a point in normalised device coordinates is drawn.
    bool redAt(float x, float y) {
        // Maps NDC to a window pixel; for example, x 0.5 on an 800-wide window gives 600. The eye
        // fragment writes red 1.0 wherever it draws.
        return readPixel(static_cast<int>((x + 1.0f) * 0.5f * width()),
                         static_cast<int>((y + 1.0f) * 0.5f * height()))
                   .r > 128;
    }

    void draw() {
        glClear(GL_COLOR_BUFFER_BIT);
        // Both programs of the pair are bound, and ModelViewProj comes from the current matrices,
        // which are identity. Vertex positions therefore land in NDC unchanged apart from
        // ModelViewObject.
        bindProgram(ctx, kEyeEffect);
        bindProgram(ctx, kEyeEffect + 1);
        enableProfiles(ctx);
        setModelViewProjectionParameter(ctx, kEyeEffect, kParamModelViewProj);
        const double time = 0.0;
        drawMeshWithEffect(ctx, kMesh, 0, &time, 0, 0, kEyeEffect);
        disableProfiles(ctx);
    }
};

TEST_F(ObjectTransformTest, OffsetAngleBasisAndScaleReachTheProgram) {
    struct Case {
        const char* name;
        void (*set)(DemoContext&);
        float x, y; // where the quad's centre lands
    };
    // Worked cases: 90 degrees about z takes (0.5, 0) to (0, 0.5). The rotation basis sends x to
    // -y, giving (0, -0.5). With scale (0.5, 3, 1) the quad covers x 0.15..0.35 and y -0.3..0.3,
    // which contains (0.25, 0.25).
    const Case cases[] = {
        {"default rotation is the identity", [](DemoContext&) {}, 0.5f, 0.0f},
        {"offset", [](DemoContext& c) { c.objectOffset = Vector3(-0.5f, 0.5f, 0); }, 0.0f, 0.5f},
        {"90 degrees about z",
         [](DemoContext& c) {
             c.objectAngle = 90.0;
             c.objectAxis = Vector3(0, 0, 1);
         },
         0.0f, 0.5f},
        {"basis discards the angle, keeps the offset",
         [](DemoContext& c) {
             c.objectOffset = Vector3(0, -0.5f, 0);
             c.objectAngle = 90.0;
             c.objectAxis = Vector3(0, 0, 1);
             c.useObjectBasis = true;
             c.objectBasisX = Vector3(1, 0, 0);
             c.objectBasisY = Vector3(0, 1, 0);
             c.objectBasisZ = Vector3(0, 0, 1);
         },
         0.5f, -0.5f},
        {"basis as a rotation",
         [](DemoContext& c) {
             c.useObjectBasis = true;
             c.objectBasisX = Vector3(0, -1, 0);
             c.objectBasisY = Vector3(1, 0, 0);
             c.objectBasisZ = Vector3(0, 0, 1);
         },
         0.0f, -0.5f},
        {"scale per axis", [](DemoContext& c) { c.objectScale = Vector3(0.5f, 3.0f, 1); }, 0.25f,
         0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp reloads the effect and the mesh for each case before that case changes the
        // context.
        SetUp();
        c.set(ctx);
        draw();
        EXPECT_TRUE(redAt(c.x, c.y));
        // The point mirrored through the origin must stay clear. This tells a moved quad from one
        // left at its start or grown across the centre.
        EXPECT_FALSE(redAt(-c.x, -c.y));
    }
}

TEST_F(PassTest, MaterialTexturesFollowTheTableAndEntriesBelowTheRangeKeepThePrevious) {
    constexpr int32_t kMesh = 3;
    loadEffectPair(ctx, writeSource("vertex_eye.glsl", kVertexSource).c_str(),
                   writeSource("fragment_material.glsl", kMaterialFragmentSource).c_str(),
                   kMaterialEffect);
    // Three quads left to right: a table entry, an entry below the range, no material group.
    ObjectBuilder a, b, c;
    a.quad(-0.9f, -0.2f, -0.5f, 0.2f, 0);
    b.quad(-0.2f, -0.2f, 0.2f, 0.2f, 0);
    c.quad(0.5f, -0.2f, 0.9f, 0.2f, 0);
    // a and b both refer to material 0, while c has no material group.
    a.object.materialRefs = {0};
    b.object.materialRefs = {0};
    Mesh3ds& mesh = putMesh(kMesh, {a.object, b.object, c.object});
    (void)mesh;
    // Entry 3 gives slot kMeshTextureBase + 300 + 3, and its normal map sits kMeshNormalMapOffset
    // above that. Entry 4's slots hold black textures, so if any quad bound entry 4 it would show
    // black.
    meshSlot(ctx, kMesh).textureTable = {3, -200000, 4};
    const int32_t colourSlot = kMeshTextureBase + 100 * kMesh + 3;
    const GLuint colour = makeTexture(4, 0, 200, 0);
    const GLuint normalMap = makeTexture(4, 150, 0, 0);
    const GLuint other = makeTexture(4, 0, 0, 0);
    // The decal is passed straight to drawMeshWithEffect rather than looked up through the table.
    const GLuint decal = makeTexture(4, 0, 0, 250);
    setSlot(colourSlot, colour);
    setSlot(colourSlot + kMeshNormalMapOffset, normalMap);
    setSlot(colourSlot + 1, other);
    setSlot(colourSlot + 1 + kMeshNormalMapOffset, other);

    glClear(GL_COLOR_BUFFER_BIT);
    bindProgram(ctx, kMaterialEffect);
    bindProgram(ctx, kMaterialEffect + 1);
    enableProfiles(ctx);
    setModelViewProjectionParameter(ctx, kMaterialEffect, kParamModelViewProj);
    const double time = 0.0;
    drawMeshWithEffect(ctx, kMesh, kDrawTextureCoords | kDrawMaterialTextures, &time, decal, 0,
                       kMaterialEffect);
    disableProfiles(ctx);

    for (float x : {-0.7f, 0.0f, 0.7f}) {
        SCOPED_TRACE(x);
        const testgl::Rgba p =
            readPixel(static_cast<int>((x + 1.0f) * 0.5f * width()), height() / 2);
        // All three quads must show entry 3's textures and the decal: normal-map red 150, colour
        // green 200, decal blue 250.
        EXPECT_NEAR(p.r, 150, 1);
        EXPECT_NEAR(p.g, 200, 1);
        EXPECT_NEAR(p.b, 250, 1);
    }
    const GLuint names[] = {colour, normalMap, other, decal};
    glDeleteTextures(4, names);
}

TEST_F(PassTest, TextureMatrixBasisReplacesRotationAndScaleButKeepsTranslation) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glRotatef(30, 0, 0, 1);
    glScalef(2, 2, 2);
    // The expected matrix has the given vectors as its three columns, and the translation (1, 2,
    // 3) stays in the fourth. The 30-degree turn and the scale of 2 are gone.
    setTextureMatrixBasis(Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0));
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // Restores the identity so later checks that expect it are not affected by this test.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const GLfloat expected[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
    }
}

// Object world matrix: offset, angle, track position and rotation, rest rotation, pivot and the
// uniform scale objectScale.x, composed in that order.
TEST_F(PassTest, ObjectWorldMatrixMatchesTheHandComposedTransform) {
    constexpr int32_t kMesh = 4;
    ObjectBuilder quad;
    quad.quad(0, 0, 1, 1, 0);
    Mesh3ds& mesh = putMesh(kMesh, {quad.object});
    AnimationNode node;
    // One animation frame: track position (0, 0, 1), a quarter turn about x, a rest quarter turn
    // about y, and pivot (0.5, 0, 0). The lambdas below read each Float4 as an axis followed by an
    // angle.
    node.positionPerFrame = {Float3{0, 0, 1}};
    node.rotationPerFrame = {Float4{1, 0, 0, kPi / 2}};
    node.restRotation = Float4{0, 1, 0, kPi / 2};
    node.pivot = Float3{0.5f, 0, 0};
    mesh.nodes = {node};
    mesh.frameCount = 1;
    ctx.objectOffset = Vector3(1, 2, 3);
    ctx.objectAngle = 90.0;
    ctx.objectAxis = Vector3(0, 0, 1);
    ctx.objectScale = Vector3(2, 5, 7); // only x counts
    ctx.useObjectBasis = true;          // not applied here
    // A zero basis would collapse every point if it were applied. Matching the hand-composed
    // result shows the basis is ignored.
    ctx.objectBasisX = ctx.objectBasisY = ctx.objectBasisZ = Vector3(0, 0, 0);

    Matrix4 world;
    objectWorldMatrix(ctx, kMesh, 0, 0.0, world);
    EXPECT_TRUE(textureMatrixIsIdentity());

    // p -> offset + Rz90(Rx90(Ry90(2p + pivot)) + track).
    auto rz = [](Vector3 v) { return Vector3(-v.y, v.x, v.z); };
    auto rx = [](Vector3 v) { return Vector3(v.x, -v.z, v.y); };
    auto ry = [](Vector3 v) { return Vector3(v.z, v.y, -v.x); };
    for (Vector3 p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.3f, -2, 4)}) {
        const Vector3 inner = add(scale(p, 2.0f), Vector3(0.5f, 0, 0));
        const Vector3 expected = add(Vector3(1, 2, 3), rz(add(rx(ry(inner)), Vector3(0, 0, 1))));
        const Vector3 got = transformPoint(world, p);
        EXPECT_NEAR(got.x, expected.x, 1e-5);
        EXPECT_NEAR(got.y, expected.y, 1e-5);
        EXPECT_NEAR(got.z, expected.z, 1e-5);
    }

    // Default state and no animation node: the identity.
    ctx.objectOffset = Vector3(0, 0, 0);
    ctx.objectAngle = 0.0;
    ctx.objectAxis = Vector3(0, 0, 0);
    ctx.objectScale = Vector3(1, 1, 1);
    // With no nodes and the default context, nothing adds to the matrix. The doubles are compared
    // exactly.
    mesh.nodes.clear();
    objectWorldMatrix(ctx, kMesh, 0, 0.0, world);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(world.m[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
    }
}

} // namespace

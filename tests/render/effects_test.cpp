// The effect layer on real GL: programs written to a temp dir, drawn, and read back.
#include "framework/demo_context.h"
#include "platform/gl_entry.h"
#include "platform/gpu_programs.h"
#include "render/effects.h"
#include "support/gl_context.h"

#include <cstdio>
#include <fstream>
#include <string>

using testgl::GlTest;
using testgl::readPixel;

namespace {

// Overwrites any earlier file of that name under TempDir and returns its path; the temporary
// ofstream is flushed and closed at the end of the statement, before the path is returned.
std::string writeSource(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// Declares the three state-matrix uniforms the effect layer fills; texcoord 1 carries the light
// matrix applied to the vertex, so the fragment program's blue channel shows which matrix reached
// that slot.
const char* kVertexSource = R"(#version 120
uniform mat4 ModelViewProj;
uniform mat4 ModelViewLightProj;
uniform mat4 ModelViewObject;
void main() {
    gl_Position = ModelViewProj * ModelViewObject * gl_Vertex;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = ModelViewLightProj * gl_Vertex;
}
)";

// Red from a scalar set by name, green from the "decal" sampler.
const char* kFragmentSource = R"(#version 120
uniform float alpha;
uniform sampler2D decal;
void main() {
    gl_FragColor = vec4(alpha, texture2D(decal, gl_TexCoord[0].xy).g, gl_TexCoord[1].w - 1.0, 1.0);
}
)";

// No uniforms and no vertex stage needed: used to show a fragment program running over
// fixed-function vertices.
const char* kOrangeSource = R"(#version 120
void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }
)";

// Texture coordinates run 0..1 over the quad, so with a 1x1 texture every fragment samples the
// same texel.
void drawQuad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glEnd();
}

// MIN_FILTER is set to NEAREST because the default minification filter uses mipmaps, which a
// texture with only level 0 lacks; the texture is left bound.
GLuint makeSolidTexture(unsigned char r, unsigned char g, unsigned char b) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char texel[3] = {r, g, b};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    return name;
}

// Members initialise per test, so every test rewrites the two temp sources before it runs.
class EffectTest : public GlTest {
protected:
    DemoContext& ctx = demoContext;
    std::string vertexPath = writeSource("vertex_test.glsl", kVertexSource);
    std::string fragmentPath = writeSource("fragment_test.glsl", kFragmentSource);
};

} // namespace

// Slots s and s + 1 receive the pair's vertex and fragment programs.
TEST_F(EffectTest, PairDrawsWithNamedScalarAndSamplerAndFillsItsSlots) {
    const int s = 10;
    loadEffectPair(ctx, vertexPath.c_str(), fragmentPath.c_str(), s);
    EXPECT_NE(ctx.cgPrograms[s], 0);
    EXPECT_NE(ctx.cgPrograms[s + 1], 0);
    for (int p : {kParamModelViewProj, kParamModelViewLightProj, kParamModelViewObject}) {
        EXPECT_NE(ctx.cgParameters[s][p], 0) << "parameter slot " << p;
    }
    // Loading must leave both profiles disabled, so the test enables them itself below.
    EXPECT_FALSE(gpuIsProfileEnabled(kGpuProfileVertex));
    EXPECT_FALSE(gpuIsProfileEnabled(kGpuProfileFragment));

    const GLuint green = makeSolidTexture(0, 255, 0);
    // Unbinding means the green can only reach the quad through setTextureParameter.
    glBindTexture(GL_TEXTURE_2D, 0);
    bindProgram(ctx, s);
    bindProgram(ctx, s + 1);
    enableProfiles(ctx);
    setModelViewProjectionParameter(ctx, s, kParamModelViewProj);
    setTextureMatrixParameter(ctx, s, kParamModelViewObject);
    // The light slot gets a texture matrix whose w row gives 1.5: blue = w - 1 = 0.5. Left
    // unset (a zero matrix) or set to the identity, blue would read 0.
    const GLfloat wScale[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f};
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(wScale);
    setTextureMatrixParameter(ctx, s, kParamModelViewLightProj);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // 0.5 maps to red 127.5 in an 8-bit buffer, hence the check for 128 within 1.
    setNamedParameter1(ctx, s + 1, "alpha", 0.5);
    // The sampler is looked up into the kParamDecal slot first; setTextureParameter and
    // enableTextureParameter then act on that slot.
    lookUpParameter(ctx, s + 1, kParamDecal, "decal");
    setTextureParameter(ctx, s + 1, kParamDecal, green);
    enableTextureParameter(ctx, s + 1, kParamDecal);
    drawQuad(-1, -1, 1, 1);
    disableProfiles(ctx);

    const testgl::Rgba p = readPixel(width() / 2, height() / 2);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.g, 255);
    EXPECT_NEAR(p.b, 128, 1);
    // The scalar went through the scratch slot 14 of the fragment program only.
    EXPECT_NE(ctx.cgParameters[s + 1][kParamModelViewObject], 0);

    // With the profiles off the same quad is fixed function again.
    glColor3f(0, 0, 1);
    drawQuad(-1, -1, 1, 1);
    const testgl::Rgba fixed = readPixel(width() / 2, height() / 2);
    EXPECT_EQ(fixed.r, 0);
    EXPECT_EQ(fixed.b, 255);
    glDeleteTextures(1, &green);
}

// The modelview is copied into the program when the parameter is set, so changing it afterwards
// does not move the quad.
TEST_F(EffectTest, StateMatrixIsCapturedWhenSetNotWhenDrawn) {
    const int s = 20;
    loadEffectPair(ctx, vertexPath.c_str(), fragmentPath.c_str(), s);
    bindProgram(ctx, s);
    bindProgram(ctx, s + 1);
    enableProfiles(ctx);
    setNamedParameter1(ctx, s + 1, "alpha", 1.0);
    setTextureMatrixParameter(ctx, s, kParamModelViewObject);

    glMatrixMode(GL_MODELVIEW);
    glTranslatef(-0.5f, 0, 0);
    setModelViewProjectionParameter(ctx, s, kParamModelViewProj);
    glLoadIdentity();
    glTranslatef(0.5f, 0, 0); // too late: the program keeps the left translation
    drawQuad(-0.25f, -0.25f, 0.25f, 0.25f);
    disableProfiles(ctx);

    // The quad spans x -0.75..-0.25 after the captured -0.5 shift, centred at a quarter of the
    // width; red 0 on the right shows nothing landed there.
    EXPECT_EQ(readPixel(width() / 4, height() / 2).r, 255);
    EXPECT_EQ(readPixel(3 * width() / 4, height() / 2).r, 0);
}

// A fragment effect gets its own context and leaves both profiles off until the test enables the
// fragment stage alone.
TEST_F(EffectTest, FragmentOnlyEffectRunsOverFixedFunctionVertices) {
    const std::string orange = writeSource("fragment_orange.glsl", kOrangeSource);
    const int s = 30;
    const GpuContext before = ctx.cgContext;
    loadFragmentEffect(ctx, orange.c_str(), s);
    EXPECT_NE(ctx.cgContext, before); // a fresh context per fragment effect
    EXPECT_FALSE(gpuIsProfileEnabled(kGpuProfileVertex));
    EXPECT_FALSE(gpuIsProfileEnabled(kGpuProfileFragment));

    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.5f, 0, 0); // fixed-function transform still applies
    // With the vertex stage off, the fixed-function translation puts the quad at x 0.25..0.75,
    // centred at three quarters of the width, where orange's 0.5 green reads 128.
    disableVertexProfile(ctx);
    enableFragmentProfile(ctx);
    bindProgram(ctx, s);
    drawQuad(-0.25f, -0.25f, 0.25f, 0.25f);
    disableProfiles(ctx);

    const testgl::Rgba p = readPixel(3 * width() / 4, height() / 2);
    EXPECT_EQ(p.r, 255);
    EXPECT_NEAR(p.g, 128, 1);
    EXPECT_EQ(readPixel(width() / 4, height() / 2).r, 0);
}

// The vertex path does not exist and the fragment source has a syntax error; both slots must stay
// 0 and each failure must be logged.
TEST_F(EffectTest, MissingOrBrokenSourceLeavesEmptySlotAndFixedFunctionDraw) {
    const std::string broken = writeSource("fragment_broken.glsl", "#version 120\nvoid main( {");
    const std::string missing = ::testing::TempDir() + "no_such_effect.glsl";
    const int s = 40;
    ::testing::internal::CaptureStderr();
    loadEffectPair(ctx, missing.c_str(), broken.c_str(), s);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx.cgPrograms[s], 0);
    EXPECT_EQ(ctx.cgPrograms[s + 1], 0);
    EXPECT_EQ(ctx.cgParameters[s][kParamModelViewProj], 0);
    EXPECT_NE(log.find(missing), std::string::npos) << log;
    EXPECT_NE(log.find("fragment_broken.glsl: compile failed"), std::string::npos) << log;
    // Longer than both paths plus 40 characters shows the compiler's own log was printed, not just
    // the file names.
    EXPECT_GT(log.size(), missing.size() + broken.size() + 40) << "compiler log expected";

    // Every call on the empty slots must be harmless, and the draw falls back to fixed function
    // with the current green colour.
    bindProgram(ctx, s);
    bindProgram(ctx, s + 1);
    enableProfiles(ctx);
    setModelViewProjectionParameter(ctx, s, kParamModelViewProj);
    setNamedParameter1(ctx, s + 1, "alpha", 1.0);
    glColor3f(0, 1, 0);
    drawQuad(-1, -1, 1, 1);
    disableProfiles(ctx);
    const testgl::Rgba p = readPixel(width() / 2, height() / 2);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
}

// Loading a pair at 51 overwrites the first pair's fragment slot with a vertex program and fills
// 52 with the fragment program.
TEST_F(EffectTest, OverlappingSlotsReplaceOlderHandlesAndSlotsOutsideTheTableAreIgnored) {
    loadEffectPair(ctx, vertexPath.c_str(), fragmentPath.c_str(), 50);
    const GpuProgram oldFragment = ctx.cgPrograms[51];
    loadEffectPair(ctx, vertexPath.c_str(), fragmentPath.c_str(), 51);
    EXPECT_NE(ctx.cgPrograms[51], oldFragment);
    EXPECT_EQ(gpuProgramProfile(ctx.cgPrograms[51]), kGpuProfileVertex);
    EXPECT_EQ(gpuProgramProfile(ctx.cgPrograms[52]), kGpuProfileFragment);

    ::testing::internal::CaptureStderr();
    // The vertex program fits in the last slot but the fragment slot falls outside the table: the
    // vertex slot is still filled and stderr mentions "outside".
    loadEffectPair(ctx, vertexPath.c_str(), fragmentPath.c_str(), kProgramSlots - 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(ctx.cgPrograms[kProgramSlots - 1], 0);
    EXPECT_NE(log.find("outside"), std::string::npos) << log;
}

// With no current context the extension calls must change nothing; once the context is current
// again the unit is still TEXTURE0, and the next call reaches GL.
TEST_F(GlTest, ExtensionEntryPointWaitsForAContextThenResolves) {
    testgl::Window& w = testgl::sharedWindow();
    SDL_GL_MakeCurrent(w.window, nullptr);
    ext::glActiveTextureARB(GL_TEXTURE1); // no context: a harmless no-op
    ext::glPointParameterfARB(0x8126 /* GL_POINT_SIZE_MIN */, 2.0f);
    SDL_GL_MakeCurrent(w.window, w.context);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);

    ext::glActiveTextureARB(GL_TEXTURE1);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE1);
    ext::glActiveTextureARB(GL_TEXTURE0);
    // The pbuffer entry point is expected to return null here rather than fail on its null
    // arguments.
    EXPECT_EQ(ext::wglCreatePbufferARB(nullptr, 0, 1024, 1024, nullptr), nullptr);
}

// Every switch between the four profile states draws with exactly the enabled stages: fixed
// function must come back as soon as a stage is disabled.
TEST_F(EffectTest, EveryProfileTransitionDrawsWithTheEnabledStagesOnly) {
    // The vertex program replaces the colour with blue; the fragment program adds 0.5 green to
    // whatever colour arrives.
    const std::string vertex = writeSource("vertex_blue.glsl", R"(#version 120
void main() { gl_Position = ftransform(); gl_FrontColor = vec4(0.0, 0.0, 1.0, 1.0); })");
    const std::string fragment = writeSource("fragment_plus_green.glsl", R"(#version 120
void main() { gl_FragColor = vec4(gl_Color.rgb, 1.0) + vec4(0.0, 0.5, 0.0, 0.0); })");
    const int s = 60;
    loadEffectPair(ctx, vertex.c_str(), fragment.c_str(), s);
    // Bit 1 enables the vertex stage, bit 2 the fragment stage: state 0 shows the red glColor, 1
    // blue, 2 red plus 128 green, 3 blue plus 128 green.
    const testgl::Rgba expected[4] = {
        {255, 0, 0, 0}, {0, 0, 255, 0}, {255, 128, 0, 0}, {0, 128, 255, 0}};
    auto drawIn = [&](int state) {
        bindProgram(ctx, s);
        bindProgram(ctx, s + 1);
        (state & 1) ? enableVertexProfile(ctx) : disableVertexProfile(ctx);
        (state & 2) ? enableFragmentProfile(ctx) : disableFragmentProfile(ctx);
        glColor3f(1, 0, 0);
        drawQuad(-1, -1, 1, 1);
        return readPixel(width() / 2, height() / 2);
    };
    // Drawing in `from` first checks all 16 transitions, including staying in the same state.
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to) {
            drawIn(from);
            const testgl::Rgba p = drawIn(to);
            EXPECT_EQ(p.r, expected[to].r) << from << " -> " << to;
            EXPECT_NEAR(p.g, expected[to].g, 1) << from << " -> " << to;
            EXPECT_EQ(p.b, expected[to].b) << from << " -> " << to;
        }
    }
    // Later tests start with both profiles disabled.
    disableProfiles(ctx);
}

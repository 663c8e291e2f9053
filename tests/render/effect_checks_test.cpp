// The developer checks of effect parameters: a name the program lacks, a set of the wrong kind and
// a depth texture in compare mode on a plain sampler are each reported once, with the program's
// file; a normal run prints nothing; neither changes what is drawn.
#include "framework/demo_context.h"
#include "platform/gpu_programs.h"
#include "render/effects.h"
#include "support/gl_context.h"

#include <fstream>
#include <string>
#include <vector>

using testgl::GlTest;

namespace {

// Writes the text to a file under the test temp directory and returns its path; the file name then
// prefixes the reported lines, which is why the expected messages begin with
// "fragment_checked.cpp:".
std::string writeSource(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before any caller loads it.
    std::ofstream(path) << text;
    return path;
}

// "unusedScale" and "unusedAlpha" are dropped by the compiler but still declared.
const char* kSource = R"(#version 120
uniform float alpha;
uniform vec3 thescale;
uniform mat3 turn;
uniform sampler2D decal;
uniform sampler2DShadow light;
uniform vec3 unusedScale; uniform float unusedAlpha;
void main() {
    float shade = shadow2DProj(light, gl_TexCoord[0]).r;
    float tiny = texture2D(decal, gl_TexCoord[0].st).a * 0.001;
    gl_FragColor = vec4(alpha, thescale.y * shade, (turn * thescale).z + tiny, 1.0);
}
)";

// Resumes each search one character past the last hit, so overlapping matches all count: "aaa"
// holds "aa" twice.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Builds either a 2x2 depth texture holding 1.0 in compare mode, or a 1x1 RGB texel of pure green,
// and leaves no texture bound.
GLuint makeTexture(bool depthCompare) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minification filter uses mipmaps, and neither texture has any, so without this
    // the texture would be incomplete and sample as nothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (depthCompare) {
        const float depth[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 2, 2, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                     depth);
        // Compare mode is what lets shadow2DProj return a pass or fail, and it is the state the
        // check reports when the texture sits on a plain sampler2D.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    } else {
        const unsigned char texel[3] = {0, 255, 0};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

class EffectChecksTest : public GlTest {
protected:
    // Both textures exist before any test body runs; each test picks depth or colour per sampler.
    void SetUp() override {
        GlTest::SetUp();
        depth = makeTexture(true);
        colour = makeTexture(false);
    }
    void TearDown() override {
        // Turns the checks off first, so a test that enabled them does not leave them on for the
        // next.
        gpuSetParameterChecks(false);
        glDeleteTextures(1, &depth);
        glDeleteTextures(1, &colour);
    }

    // Look-up, set and enable must run in this order: the slot is bound to the name before the
    // texture is attached to it.
    void setSampler(int32_t parameterSlot, const char* name, GLuint texture) {
        lookUpParameter(ctx, kSlot, parameterSlot, name);
        setTextureParameter(ctx, kSlot, parameterSlot, texture);
        enableTextureParameter(ctx, kSlot, parameterSlot);
    }

    // Two frames of sets, right and wrong, then a quad; returns what was printed and the pixel.
    std::string runFrames(const std::string& file, testgl::Rgba& pixel) {
        // The file name chosen here is the prefix that appears in every report for this program.
        const std::string path = writeSource(file, kSource);
        loadFragmentEffect(ctx, path.c_str(), kSlot);
        // Slot 70 must hold a program, or every later set would go nowhere and the test would
        // prove nothing.
        EXPECT_NE(ctx.cgPrograms[kSlot], 0);
        ::testing::internal::CaptureStderr();
        // Every wrong set is made in both frames, so the single report expected for each one shows
        // that repeats are suppressed.
        for (int frame = 0; frame < 2; ++frame) {
            bindProgram(ctx, kSlot);
            enableFragmentProfile(ctx);
            setNamedParameter1(ctx, kSlot, "alpha", 0.5);       // right
            setNamedParameter1(ctx, kSlot, "unusedAlpha", 1.0); // right, though dropped
            setNamedParameter1(ctx, kSlot, "notThere", 1.0);    // missing
            setNamedParameter1(ctx, kSlot, "thescale", 1.0);    // one float on a vec3
            setNamedParameter1(ctx, kSlot, "unusedScale", 1.0); // the same, though dropped
            // Slot 3 is rebound from "alpha" to "thescale" two lines on, so one slot can carry a
            // wrong set and then a right one.
            lookUpParameter(ctx, kSlot, 3, "alpha");
            setParameter3(ctx, kSlot, 3, 1.0f, 1.0f, 1.0f); // three floats on a float
            lookUpParameter(ctx, kSlot, 3, "thescale");
            setParameter3(ctx, kSlot, 3, 0.0f, 1.0f, 0.0f); // right
            lookUpParameter(ctx, kSlot, 4, "turn");
            setTextureMatrixParameter(ctx, kSlot, 4); // a matrix on a mat3
            lookUpParameter(ctx, kSlot, 5, "alpha");
            setTextureParameter(ctx, kSlot, 5, colour); // a texture on a float
            setSampler(kParamLight, "light", depth);    // right
            setSampler(kParamDecal, "decal", colour);   // right
            setSampler(kParamDecal, "decal", depth);    // depth texture on a sampler2D
            glBegin(GL_QUADS);
            // With q = 1 the projection leaves r at 0.5, compared against the stored depth 1.0.
            glTexCoord4f(0.5f, 0.5f, 0.5f, 1.0f);
            glVertex2f(-1, -1);
            glVertex2f(1, -1);
            glVertex2f(1, 1);
            glVertex2f(-1, 1);
            glEnd();
            disableProfiles(ctx);
        }
        // Read after the second frame, from the centre of the window.
        pixel = testgl::readPixel(width() / 2, height() / 2);
        // Drains every pending GL error raised by the wrong sets, so none leaks into later calls
        // or tests.
        while (glGetError() != GL_NO_ERROR) {
        }
        return ::testing::internal::GetCapturedStderr();
    }

    // Slot shared by every load, bind and set in these tests.
    static constexpr int32_t kSlot = 70;
    DemoContext& ctx = demoContext;
    GLuint depth = 0;
    GLuint colour = 0;
};

TEST_F(EffectChecksTest, DeveloperRunReportsEachProblemOnceOtherRunsNothingSamePicture) {
    gpuSetParameterChecks(true);
    testgl::Rgba checked{};
    // The same run is repeated later with checks off, so the two pixels can be compared.
    const std::string log = runFrames("fragment_checked.cpp", checked);
    const std::vector<std::string> expected = {
        "fragment_checked.cpp: parameter \"notThere\": the program declares no uniform",
        "fragment_checked.cpp: parameter \"thescale\": set with one float, but the program "
        "declares it vec3",
        "parameter \"unusedScale\": set with one float, but the program declares it vec3",
        "parameter \"alpha\": set with three floats, but the program declares it float",
        "parameter \"turn\": set with a 4x4 state matrix, but the program declares it mat3",
        "parameter \"alpha\": set with a texture, but the program declares it float",
        "parameter \"decal\": a depth texture in compare mode is bound to this sampler2D; "
        "declare it sampler2DShadow",
    };
    for (const std::string& line : expected) {
        EXPECT_EQ(countOf(log, line), 1u) << line << "\nin:\n" << log;
    }
    // Seven newlines means seven lines in all: nothing beyond the expected reports was printed.
    EXPECT_EQ(countOf(log, "\n"), expected.size()) << log;

    gpuSetParameterChecks(false);
    testgl::Rgba plain{};
    EXPECT_EQ(runFrames("fragment_unchecked.cpp", plain), "");
    // The pixel is identical with checks on and off, so reporting never alters drawing.
    EXPECT_EQ(checked.r, plain.r);
    EXPECT_EQ(checked.g, plain.g);
    EXPECT_EQ(checked.b, plain.b);
    // Red is alpha: 0.5 * 255 = 127.5, which rounds to 128 within one step.
    EXPECT_NEAR(plain.r, 128, 1); // the right sets did arrive
    EXPECT_EQ(plain.g, 255);      // shadow2DProj passed: r 0.5 <= depth 1.0
}

TEST_F(EffectChecksTest, ShadowSamplerGivenAColourTextureIsReported) {
    gpuSetParameterChecks(true);
    const std::string path = writeSource("fragment_shadow_colour.cpp", kSource);
    loadFragmentEffect(ctx, path.c_str(), kSlot);
    ::testing::internal::CaptureStderr();
    bindProgram(ctx, kSlot);
    enableFragmentProfile(ctx);
    setSampler(kParamLight, "light", colour);
    // Because slot 0 is skipped, exactly one report is expected from the colour texture above.
    setSampler(kParamLight, "light", 0); // an unfilled texture slot is not checked
    disableProfiles(ctx);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The match is split in two because the texture's name sits between the two parts of the
    // message.
    EXPECT_EQ(countOf(log, "fragment_shadow_colour.cpp: parameter \"light\": texture "), 1u) << log;
    EXPECT_EQ(countOf(log, "is not a depth texture in compare mode"), 1u) << log;
}

// Declarations are read from the text: several names per line, arrays and initialisers, and
// nothing inside comments or preprocessor lines.
TEST_F(EffectChecksTest, DeclaredTypesComeFromTheSourceForUniformsTheCompilerDrops) {
    const std::string path = writeSource("fragment_declarations.cpp", R"(#version 120
// uniform vec4 commented;
/* uniform mat4 alsoCommented; */
#define UNIFORM_NOT_HERE uniform float macro;
uniform vec3 a, b; uniform
    mat4 c;
uniform float d[2], e = 1.0;
uniform sampler2DShadow f;
uniform int g;
void main() { gl_FragColor = vec4(1.0); }
)");
    // Builds the program straight from the file, so the declared types below are read from the
    // source text.
    const GpuProgram program =
        gpuCreateProgramFromFile(gpuCreateContext(), path.c_str(), kGpuProfileFragment, nullptr);
    ASSERT_NE(program, 0);
    // Arrays report their element type ("d" as Float), unlisted kinds such as int report Other,
    // and names never declared report None.
    const struct {
        const char* name;
        GpuUniformType type;
    } cases[] = {{"a", GpuUniformType::Vec3},
                 {"b", GpuUniformType::Vec3},
                 {"c", GpuUniformType::Mat4},
                 {"d", GpuUniformType::Float},
                 {"e", GpuUniformType::Float},
                 {"f", GpuUniformType::Sampler2DShadow},
                 {"g", GpuUniformType::Other},
                 {"commented", GpuUniformType::None},
                 {"alsoCommented", GpuUniformType::None},
                 {"macro", GpuUniformType::None}};
    for (const auto& c : cases) {
        EXPECT_EQ(gpuDeclaredUniformType(program, c.name), c.type) << c.name;
    }
    // Seven names, "a" through "g"; the commented and macro names are not counted.
    EXPECT_EQ(gpuDeclaredUniforms(program).size(), 7u);
    // A declared uniform gets a nonzero handle even though the compiler dropped it, so setting it
    // is no error.
    EXPECT_NE(gpuGetNamedParameter(program, "a"), 0);   // declared, though dropped
    EXPECT_EQ(gpuGetNamedParameter(program, "zzz"), 0); // not declared
}

} // namespace

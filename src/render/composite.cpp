#include "render/composite.h"

#include "framework/demo_context.h"
#include "platform/builtin_programs.h"
#include "platform/gl_entry.h"
#include "render/pipeline_savings.h"
#include "render/primitives.h"
#include "render/render_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxLayersPerPass = 8; // texture coordinate sets of fixed-function vertices

void setBlend(LayerBlend blend) {
    glBlendFunc(blend == LayerBlend::AddAlpha ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
}

void setColour(const CompositeLayer& layer) {
    glColor4f(static_cast<float>(layer.red), static_cast<float>(layer.green),
              static_cast<float>(layer.blue), static_cast<float>(layer.alpha));
}

void drawOneLayer(DemoContext& ctx, const CompositeLayer& layer) {
    setBlend(layer.blend);
    bindTexture(ctx, layer.texture);
    setColour(layer);
    glPushMatrix();
    const double angle = 0.0;
    drawScreenCopyBillboard(layer.copySize, &angle, &layer.sx, &layer.sy);
    glPopMatrix();
}

// Colours clamp to 0 .. 1 before they reach a fragment.
float clamped(double value) {
    return std::clamp(static_cast<float>(value), 0.0f, 1.0f);
}

bool addsNothing(const CompositeLayer& layer) {
    const bool black =
        clamped(layer.red) == 0.0f && clamped(layer.green) == 0.0f && clamped(layer.blue) == 0.0f;
    return black || (layer.blend == LayerBlend::AddAlpha && clamped(layer.alpha) == 0.0f);
}

// The one pass draws what fixed function draws only when nothing but the modulated texture, the
// colour and the additive blend decides a pixel.
bool onePassUsable() {
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    if (renderMode != GL_RENDER || unit != GL_TEXTURE0) {
        return false;
    }
    for (GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_FOG, GL_LIGHTING,
                       GL_COLOR_SUM, GL_COLOR_LOGIC_OP, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                       GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}) {
        if (glIsEnabled(cap)) {
            return false;
        }
    }
    GLint equation = GL_FUNC_ADD;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    GLint mode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return equation == GL_FUNC_ADD && mode == GL_MODULATE && builtInFixedFunctionActive();
}

bool coversWholeQuad(const CompositeLayer& layer, double sx, double sy) {
    return layer.sx == sx && layer.sy == sy;
}

// The quad's corners come with their unit coordinates (-1 .. 1); each layer's texture coordinate
// is its own unit coordinate (stretched where the layer is smaller than the quad) mapped onto its
// extent. A layer as large as the quad gets exactly 0 and its extent at the corners, as its own
// billboard would. Every layer was drawn on unit 0, so unit 0's texture matrix applies to each.
std::string vertexSource(int32_t count) {
    std::string s = "#version 120\n";
    for (int32_t i = 0; i < count; ++i) {
        s += "uniform vec4 place" + std::to_string(i) + ";\n";
    }
    s += "void main() {\n    gl_Position = ftransform();\n    vec2 unit = gl_MultiTexCoord0.xy;\n";
    for (int32_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        s += "    gl_TexCoord[" + n + "] = gl_TextureMatrix[0] * vec4((unit * place" + n +
             ".xy + 1.0) * 0.5 * place" + n + ".zw, 0.0, 1.0);\n";
    }
    return s + "}\n";
}

// Per layer: the modulated texel in 8-bit levels, rounded as the blend stage rounds a fragment,
// times the alpha for the alpha blend with the blend's own 8-bit product; a layer smaller than
// the quad adds only inside its own texture extent.
std::string fragmentSource(const std::vector<CompositeLayer>& layers, double sx, double sy) {
    std::string s = "#version 130\n";
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string n = std::to_string(i);
        s += "uniform sampler2D layer" + n + ";\nuniform vec4 colour" + n + ";\n";
        if (!coversWholeQuad(layers[i], sx, sy)) {
            s += "uniform vec2 extent" + n + ";\n";
        }
    }
    // The blend stage turns a fragment into 8 bits as x * 255/256 in single precision rounded to
    // the nearest 1/256, ties to even; doing the same per layer keeps the sum exact. roundEven
    // (GLSL 1.30) is one instruction where the floor-and-compare form of 1.20 took a dozen.
    s += "vec4 levels(vec4 x) {\n"
         "    return roundEven(clamp(x, 0.0, 1.0) * (255.0 / 256.0) * 256.0);\n"
         "}\n"
         "void main() {\n    vec3 sum = vec3(0.0);\n";
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string n = std::to_string(i);
        s += "    {\n        vec2 t = gl_TexCoord[" + n + "].xy / gl_TexCoord[" + n + "].w;\n";
        s += "        vec4 c = levels(colour" + n + " * texture2D(layer" + n + ", t));\n";
        if (layers[i].blend == LayerBlend::AddAlpha) {
            s += "        vec3 p = c.rgb * c.a + 128.0;\n"
                 "        vec3 add = floor((p + floor(p / 256.0)) / 256.0);\n";
        } else {
            s += "        vec3 add = c.rgb;\n";
        }
        if (!coversWholeQuad(layers[i], sx, sy)) {
            s += "        add *= float(all(greaterThanEqual(t, vec2(0.0))) && "
                 "all(lessThanEqual(t, extent" +
                 n + ")));\n";
        }
        s += "        sum += add;\n    }\n";
    }
    return s + "    gl_FragColor = vec4(sum / 255.0, 1.0);\n}\n";
}

std::string programKey(const std::vector<CompositeLayer>& layers, double sx, double sy) {
    std::string key = "composite ";
    for (const CompositeLayer& layer : layers) {
        key += layer.blend == LayerBlend::AddAlpha ? 'a' : 'A';
        key += coversWholeQuad(layer, sx, sy) ? '+' : '-';
    }
    return key;
}

void textureExtent(int32_t copySize, float& u, float& v) {
    u = copySize >= 640 ? kScreenCopyU : 1.0f;
    v = copySize >= 640 ? kScreenCopyV : 1.0f;
}

// One quad as large as the largest layer, its corners carrying their unit coordinates.
void emitUnitQuad() {
    static const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
        glTexCoord2f(corner[0], corner[1]);
        glVertex3f(corner[0], corner[1], 0.0f);
    }
    glEnd();
}

bool drawInOnePass(DemoContext& ctx, const std::vector<CompositeLayer>& layers) {
    double sx = 0.0;
    double sy = 0.0;
    for (const CompositeLayer& layer : layers) {
        sx = std::max(sx, layer.sx);
        sy = std::max(sy, layer.sy);
    }
    const std::string key = programKey(layers, sx, sy);
    const BuiltInProgram program =
        builtInProgram(key.c_str(), vertexSource(static_cast<int32_t>(layers.size())).c_str(),
                       fragmentSource(layers, sx, sy).c_str());
    if (program == 0) {
        return false;
    }
    std::vector<GLint> previous(layers.size(), 0);
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string n = std::to_string(i);
        const CompositeLayer& layer = layers[i];
        setBuiltInInt(program, ("layer" + n).c_str(), static_cast<int>(i));
        setBuiltInFloat4(program, ("colour" + n).c_str(), clamped(layer.red), clamped(layer.green),
                         clamped(layer.blue), clamped(layer.alpha));
        float u = 1.0f;
        float v = 1.0f;
        textureExtent(layer.copySize, u, v);
        setBuiltInFloat2(program, ("extent" + n).c_str(), u, v);
        setBuiltInFloat4(program, ("place" + n).c_str(), static_cast<float>(sx / layer.sx),
                         static_cast<float>(sy / layer.sy), u, v);
        ext::glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(i));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous[i]);
        glBindTexture(GL_TEXTURE_2D, textureNameOf(ctx, layer.texture));
    }
    glBlendFunc(GL_ONE, GL_ONE);
    glPushMatrix();
    const double angle = 0.0;
    // The billboard's own set-up, so the quad lands where each layer's quad would.
    loadBillboardMatrix(&angle, &sx, &sy);
    useBuiltInProgram(program);
    emitUnitQuad();
    useBuiltInProgram(0);
    glPopMatrix();
    for (size_t i = layers.size(); i-- > 1;) {
        ext::glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous[i]));
    }
    ext::glActiveTextureARB(GL_TEXTURE0);
    return true;
}

} // namespace

void drawCompositeLayers(DemoContext& ctx, const CompositeLayer* layers, int32_t count) {
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    if (count <= 0) {
        return;
    }
    const bool merge = pipelineSavings.mergedComposite && count > 1 && onePassUsable();
    if (!merge) {
        for (int32_t i = 0; i < count; ++i) {
            drawOneLayer(ctx, layers[i]);
        }
        return;
    }
    std::vector<CompositeLayer> pass;
    auto flush = [&] {
        if (pass.size() == 1 || (pass.size() > 1 && !drawInOnePass(ctx, pass))) {
            for (const CompositeLayer& layer : pass) {
                drawOneLayer(ctx, layer);
            }
        }
        pass.clear();
    };
    for (int32_t i = 0; i < count; ++i) {
        if (!(pipelineSavings.skipInvisibleDraws && addsNothing(layers[i]))) {
            pass.push_back(layers[i]);
        }
        if (static_cast<int32_t>(pass.size()) == kMaxLayersPerPass) {
            flush();
        }
    }
    flush();
    // Left as the last layer left it, drawn or not.
    const CompositeLayer& last = layers[count - 1];
    setBlend(last.blend);
    bindTexture(ctx, last.texture);
    setColour(last);
}

#include "render/composite.h"

#include "framework/demo_context.h"
#include "platform/builtin_programs.h"
#include "platform/gl_entry.h"
#include "render/pipeline_savings.h"
#include "render/post_effects.h"
#include "render/primitives.h"
#include "render/render_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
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
// The grain's coordinates are affine in the unit coordinates too (grainS, grainT).
std::string vertexSource(int32_t count, bool grain) {
    std::string s = "#version 120\n";
    for (int32_t i = 0; i < count; ++i) {
        s += "uniform vec4 place" + std::to_string(i) + ";\n";
    }
    if (grain) {
        s += "uniform vec3 grainS;\nuniform vec3 grainT;\nvarying vec4 grainCoord;\n";
    }
    s += "void main() {\n    gl_Position = ftransform();\n    vec2 unit = gl_MultiTexCoord0.xy;\n";
    for (int32_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        s += "    gl_TexCoord[" + n + "] = gl_TextureMatrix[0] * vec4((unit * place" + n +
             ".xy + 1.0) * 0.5 * place" + n + ".zw, 0.0, 1.0);\n";
    }
    if (grain) {
        s += "    vec3 u = vec3(unit, 1.0);\n"
             "    grainCoord = gl_TextureMatrix[0] * vec4(dot(grainS, u), dot(grainT, u), 0.0, "
             "1.0);\n";
    }
    return s + "}\n";
}

// What one merged pass adds: its layers, the first `beforeGrain` of them ahead of the grain (when
// there is one), and the grain's texture coordinates as affine functions of the quad's unit
// coordinates.
struct MergedTerms {
    std::vector<CompositeLayer> layers;
    size_t beforeGrain = 0;
    const GrainLayer* grain = nullptr;
    float grainS[3] = {0.0f, 0.0f, 0.0f}; // s = grainS . (unit x, unit y, 1)
    float grainT[3] = {0.0f, 0.0f, 0.0f};
};

std::string layerTerm(const CompositeLayer& layer, size_t i, double sx, double sy) {
    const std::string n = std::to_string(i);
    std::string s =
        "    {\n        vec2 t = gl_TexCoord[" + n + "].xy / gl_TexCoord[" + n + "].w;\n";
    s += "        vec4 c = levels(colour" + n + " * texture2D(layer" + n + ", t));\n";
    if (layer.blend == LayerBlend::AddAlpha) {
        s += "        vec3 add = product(c.rgb, c.a);\n";
    } else {
        s += "        vec3 add = c.rgb;\n";
    }
    if (!coversWholeQuad(layer, sx, sy)) {
        s += "        add *= float(all(greaterThanEqual(t, vec2(0.0))) && "
             "all(lessThanEqual(t, extent" +
             n + ")));\n";
    }
    return s + "        sum += add;\n    }\n";
}

// The grain texel at the window position, in 8-bit levels, and the sum after it: one more added
// term, or for the alpha blend the grain's share plus the sum so far scaled by one minus its
// alpha (the destination the blend stage would have scaled).
std::string grainTerm(bool additive) {
    std::string s = "    vec4 g = levels(vec4(1.0, 1.0, 1.0, grainAlpha) * texture2D(grain, "
                    "grainCoord.xy / grainCoord.w));\n";
    return s + (additive ? "    sum += product(g.rgb, g.a);\n"
                         : "    sum = product(g.rgb, g.a) + product(min(sum, 255.0), 255.0 - "
                           "g.a);\n");
}

// Per layer: the modulated texel in 8-bit levels, rounded as the blend stage rounds a fragment,
// times the alpha for the alpha blend with the blend's own 8-bit product; a layer smaller than
// the quad adds only inside its own texture extent. The grain is rounded the same way.
std::string fragmentSource(const MergedTerms& terms, double sx, double sy) {
    std::string s = "#version 130\n";
    for (size_t i = 0; i < terms.layers.size(); ++i) {
        const std::string n = std::to_string(i);
        s += "uniform sampler2D layer" + n + ";\nuniform vec4 colour" + n + ";\n";
        if (!coversWholeQuad(terms.layers[i], sx, sy)) {
            s += "uniform vec2 extent" + n + ";\n";
        }
    }
    if (terms.grain != nullptr) {
        s += "uniform sampler2D grain;\nuniform float grainAlpha;\nvarying vec4 grainCoord;\n";
    }
    // The blend stage turns a fragment into 8 bits as x * 255/256 in single precision rounded to
    // the nearest 1/256, ties to even; doing the same per term keeps the sum exact. roundEven
    // (GLSL 1.30) is one instruction where the floor-and-compare form of 1.20 took a dozen. Its
    // product of two 8-bit values is (p + 128 + ((p + 128) >> 8)) >> 8 with p their product.
    s += "vec4 levels(vec4 x) {\n"
         "    return roundEven(clamp(x, 0.0, 1.0) * (255.0 / 256.0) * 256.0);\n"
         "}\n"
         "vec3 product(vec3 c, float a) {\n"
         "    vec3 p = c * a + 128.0;\n"
         "    return floor((p + floor(p / 256.0)) / 256.0);\n"
         "}\n"
         "void main() {\n    vec3 sum = vec3(0.0);\n";
    const bool alphaGrain = terms.grain != nullptr && !terms.grain->additive;
    for (size_t i = 0; i <= terms.layers.size(); ++i) {
        if (terms.grain != nullptr && i == terms.beforeGrain) {
            s += grainTerm(!alphaGrain);
        }
        if (i < terms.layers.size()) {
            s += layerTerm(terms.layers[i], i, sx, sy);
        }
    }
    // For the alpha blend the pass is the grain's source: its alpha scales the destination.
    if (alphaGrain) {
        return s + "    gl_FragColor = vec4(min(sum, 255.0) / 255.0, g.a / 255.0);\n}\n";
    }
    return s + "    gl_FragColor = vec4(sum / 255.0, 1.0);\n}\n";
}

std::string programKey(const MergedTerms& terms, double sx, double sy) {
    std::string key = "composite ";
    for (size_t i = 0; i <= terms.layers.size(); ++i) {
        if (terms.grain != nullptr && i == terms.beforeGrain) {
            key += terms.grain->additive ? "g" : "G";
        }
        if (i < terms.layers.size()) {
            key += terms.layers[i].blend == LayerBlend::AddAlpha ? 'a' : 'A';
            key += coversWholeQuad(terms.layers[i], sx, sy) ? '+' : '-';
        }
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

// Where the plane z = 0 of the current modelview lands in the window: window = origin + unit.x
// * xAxis + unit.y * yAxis for a quad that faces the viewer (the same depth everywhere). False
// when the plane is seen at a slant, lies behind the eye or outside the depth range.
struct PlaneMap {
    double origin[2];
    double xAxis[2];
    double yAxis[2];
    GLint viewport[4];
};

bool currentPlaneMap(PlaneMap& map) {
    GLfloat modelview[16];
    GLfloat projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, map.viewport);
    double window[3][2];
    double depth[3];
    const double units[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
    for (int p = 0; p < 3; ++p) {
        double eye[4];
        for (int r = 0; r < 4; ++r) {
            eye[r] =
                modelview[r] * units[p][0] + modelview[4 + r] * units[p][1] + modelview[12 + r];
        }
        double clip[4];
        for (int r = 0; r < 4; ++r) {
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] +
                      projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
        }
        // In front of the eye and between the near and far planes, where nothing is clipped.
        if (!(clip[3] > 0.0) || !(std::fabs(clip[2]) <= clip[3])) {
            return false;
        }
        depth[p] = clip[3];
        window[p][0] = map.viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * map.viewport[2];
        window[p][1] = map.viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * map.viewport[3];
    }
    if (std::fabs(depth[1] - depth[0]) > 1e-6 * depth[0] ||
        std::fabs(depth[2] - depth[0]) > 1e-6 * depth[0]) {
        return false;
    }
    for (int k = 0; k < 2; ++k) {
        map.origin[k] = window[0][k];
        map.xAxis[k] = window[1][k] - window[0][k];
        map.yAxis[k] = window[2][k] - window[0][k];
    }
    return true;
}

// The unit coordinates of a window position; false for a degenerate map.
bool unitAt(const PlaneMap& map, double x, double y, double& ux, double& uy) {
    const double det = map.xAxis[0] * map.yAxis[1] - map.yAxis[0] * map.xAxis[1];
    if (std::fabs(det) < 1e-12) {
        return false;
    }
    const double dx = x - map.origin[0];
    const double dy = y - map.origin[1];
    ux = (dx * map.yAxis[1] - map.yAxis[0] * dy) / det;
    uy = (map.xAxis[0] * dy - dx * map.xAxis[1]) / det;
    return true;
}

// How much a unit quad under `map` must grow on each axis to cover the viewport (1 or more).
bool coverFactors(const PlaneMap& map, double& fx, double& fy) {
    fx = 0.0;
    fy = 0.0;
    const GLint* v = map.viewport;
    for (int corner = 0; corner < 4; ++corner) {
        const double x = v[0] + ((corner & 1) != 0 ? v[2] : 0);
        const double y = v[1] + ((corner & 2) != 0 ? v[3] : 0);
        double ux = 0.0;
        double uy = 0.0;
        if (!unitAt(map, x, y, ux, uy)) {
            return false;
        }
        fx = std::max(fx, std::fabs(ux));
        fy = std::max(fy, std::fabs(uy));
    }
    return true;
}

// The merged quad's plane map for half sizes sx, sy at the current modelview.
bool quadPlaneMap(double sx, double sy, PlaneMap& map) {
    glPushMatrix();
    const double angle = 0.0;
    loadBillboardMatrix(&angle, &sx, &sy);
    const bool known = currentPlaneMap(map);
    glPopMatrix();
    return known;
}

// The grain's texture coordinates as affine functions of the quad's unit coordinates, when its
// tiled billboard covers the whole viewport (its corners carry 0 and 2).
bool grainCoordinates(const GrainLayer& grain, const PlaneMap& quad, MergedTerms& terms) {
    glPushMatrix();
    loadGrainMatrix(grain);
    PlaneMap map;
    const bool facing = currentPlaneMap(map);
    glPopMatrix();
    double fx = 0.0;
    double fy = 0.0;
    if (!facing || !coverFactors(map, fx, fy) || fx > 1.0 || fy > 1.0) {
        return false;
    }
    // The grain's unit coordinates at the quad's unit points (0, 0), (1, 0) and (0, 1).
    double u[3] = {0.0, 0.0, 0.0};
    double v[3] = {0.0, 0.0, 0.0};
    const double points[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
    for (int p = 0; p < 3; ++p) {
        const double x =
            quad.origin[0] + points[p][0] * quad.xAxis[0] + points[p][1] * quad.yAxis[0];
        const double y =
            quad.origin[1] + points[p][0] * quad.xAxis[1] + points[p][1] * quad.yAxis[1];
        if (!unitAt(map, x, y, u[p], v[p])) {
            return false;
        }
    }
    // Unit coordinates -1 .. 1 carry texture coordinates 0 .. 2.
    terms.grainS[0] = static_cast<float>(u[1] - u[0]);
    terms.grainS[1] = static_cast<float>(u[2] - u[0]);
    terms.grainS[2] = static_cast<float>(u[0] + 1.0);
    terms.grainT[0] = static_cast<float>(v[1] - v[0]);
    terms.grainT[1] = static_cast<float>(v[2] - v[0]);
    terms.grainT[2] = static_cast<float>(v[0] + 1.0);
    return true;
}

bool drawInOnePass(DemoContext& ctx, MergedTerms& terms) {
    double sx = 0.0;
    double sy = 0.0;
    for (const CompositeLayer& layer : terms.layers) {
        sx = std::max(sx, layer.sx);
        sy = std::max(sy, layer.sy);
    }
    if (terms.grain != nullptr) {
        // The grain covers the window, so the quad has to as well.
        PlaneMap quad;
        double fx = 0.0;
        double fy = 0.0;
        if (!quadPlaneMap(sx, sy, quad) || !coverFactors(quad, fx, fy)) {
            return false;
        }
        sx *= fx > 1.0 ? fx * 1.001 : 1.0;
        sy *= fy > 1.0 ? fy * 1.001 : 1.0;
        if (!quadPlaneMap(sx, sy, quad) || !grainCoordinates(*terms.grain, quad, terms)) {
            return false;
        }
    }
    const std::vector<CompositeLayer>& layers = terms.layers;
    const std::string key = programKey(terms, sx, sy);
    const BuiltInProgram program = builtInProgram(
        key.c_str(),
        vertexSource(static_cast<int32_t>(layers.size()), terms.grain != nullptr).c_str(),
        fragmentSource(terms, sx, sy).c_str());
    if (program == 0) {
        return false;
    }
    const size_t units = layers.size() + (terms.grain != nullptr ? 1 : 0);
    std::vector<GLint> previous(units, 0);
    for (size_t i = 0; i < units; ++i) {
        ext::glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(i));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous[i]);
    }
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
        glBindTexture(GL_TEXTURE_2D, textureNameOf(ctx, layer.texture));
    }
    if (terms.grain != nullptr) {
        const int unit = static_cast<int>(layers.size());
        setBuiltInInt(program, "grain", unit);
        setBuiltInFloat(program, "grainAlpha", static_cast<float>(terms.grain->alpha));
        setBuiltInFloat3(program, "grainS", terms.grainS[0], terms.grainS[1], terms.grainS[2]);
        setBuiltInFloat3(program, "grainT", terms.grainT[0], terms.grainT[1], terms.grainT[2]);
        ext::glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, textureNameOf(ctx, kFilmTextureSlot));
    }
    const bool alphaGrain = terms.grain != nullptr && !terms.grain->additive;
    glBlendFunc(GL_ONE, alphaGrain ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    glPushMatrix();
    const double angle = 0.0;
    // The billboard's own set-up, so the quad lands where each layer's quad would.
    loadBillboardMatrix(&angle, &sx, &sy);
    useBuiltInProgram(program);
    emitUnitQuad();
    useBuiltInProgram(0);
    glPopMatrix();
    for (size_t i = units; i-- > 1;) {
        ext::glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous[i]));
    }
    ext::glActiveTextureARB(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous[0]));
    return true;
}

// The layers that add anything, in order.
std::vector<CompositeLayer> visibleLayers(const CompositeLayer* layers, int32_t count) {
    std::vector<CompositeLayer> visible;
    for (int32_t i = 0; i < count; ++i) {
        if (!(pipelineSavings.skipInvisibleDraws && addsNothing(layers[i]))) {
            visible.push_back(layers[i]);
        }
    }
    return visible;
}

void leaveAsLayer(DemoContext& ctx, const CompositeLayer& last) {
    setBlend(last.blend);
    bindTexture(ctx, last.texture);
    setColour(last);
}

void reportItem(const char* item) {
    if (item != nullptr) {
        itemEnded(item);
    }
}

// The state drawGrainLayer leaves behind (besides what the one pass already needed off).
void leaveAsGrain(DemoContext& ctx, const GrainLayer& grain) {
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glBlendFunc(GL_SRC_ALPHA, grain.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    bindTexture(ctx, kFilmTextureSlot);
    glColor4f(1.0f, 1.0f, 1.0f, static_cast<GLfloat>(grain.alpha));
}

// The grain and the layers after it (and those before it when `before` is given) in one pass;
// false when the one pass cannot be drawn.
bool drawGrainInOnePass(DemoContext& ctx, const std::vector<CompositeLayer>& before,
                        const GrainLayer& grain, const std::vector<CompositeLayer>& after) {
    if (before.size() + after.size() > static_cast<size_t>(kMaxLayersPerPass) ||
        before.size() + after.size() == 0) {
        return false;
    }
    MergedTerms terms;
    terms.layers = before;
    terms.layers.insert(terms.layers.end(), after.begin(), after.end());
    terms.beforeGrain = before.size();
    terms.grain = &grain;
    return drawInOnePass(ctx, terms);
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
        MergedTerms terms;
        terms.layers = pass;
        if (pass.size() == 1 || (pass.size() > 1 && !drawInOnePass(ctx, terms))) {
            for (const CompositeLayer& layer : pass) {
                drawOneLayer(ctx, layer);
            }
        }
        pass.clear();
    };
    for (const CompositeLayer& layer : visibleLayers(layers, count)) {
        pass.push_back(layer);
        if (static_cast<int32_t>(pass.size()) == kMaxLayersPerPass) {
            flush();
        }
    }
    flush();
    // Left as the last layer left it, drawn or not.
    leaveAsLayer(ctx, layers[count - 1]);
}

void drawFinalPass(DemoContext& ctx, const FinalPass& pass) {
    const GrainLayer* grain = pass.grain;
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    bool merged = false;
    bool beforeDrawn = false;
    if (grain != nullptr && pipelineSavings.finalPass && onePassUsable()) {
        const std::vector<CompositeLayer> before = visibleLayers(pass.before, pass.beforeCount);
        const std::vector<CompositeLayer> after = visibleLayers(pass.after, pass.afterCount);
        // The layers before an alpha-blended grain are scaled with the destination by the blend
        // stage; in the pass that can be done only over black.
        const bool foldBefore = grain->additive || pass.overBlack || before.empty();
        merged = foldBefore && drawGrainInOnePass(ctx, before, *grain, after);
        if (!merged && !before.empty()) {
            drawCompositeLayers(ctx, pass.before, pass.beforeCount);
            reportItem(pass.beforeItem);
            beforeDrawn = true;
            merged = onePassUsable() && drawGrainInOnePass(ctx, {}, *grain, after);
        }
    }
    if (!merged) {
        if (!beforeDrawn) {
            drawCompositeLayers(ctx, pass.before, pass.beforeCount);
            reportItem(pass.beforeItem);
        }
        if (grain != nullptr) {
            drawGrainLayer(ctx, *grain);
            reportItem(pass.grainItem);
        }
        drawCompositeLayers(ctx, pass.after, pass.afterCount);
        return;
    }
    if (!beforeDrawn) {
        reportItem(pass.beforeItem);
    }
    reportItem(pass.grainItem);
    passEnded("composite");
    if (pass.afterCount > 0) {
        leaveAsLayer(ctx, pass.after[pass.afterCount - 1]);
    } else {
        leaveAsGrain(ctx, *grain);
    }
}

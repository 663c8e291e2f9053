/*
 * Creates the shared offscreen buffer and records both its surface and context and the window's,
 * so passes can switch between them with selectOffscreenBuffer and restoreWindowProjection.
 * Creation runs against whatever context is current, which is what gets recorded as the window and
 * what resetWindowState changes. The file also maps texture slots, relative to ctx.textureBase, to
 * GL names, and loads the scene projection.
 */
#include "render/render_target.h"

#include "framework/demo_context.h"
#include "framework/scene_table.h"
#include "platform/offscreen.h"
#include "platform/process_end.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

RenderTarget renderTarget;

namespace {

// The window context's state after the offscreen buffer exists: blending, tests and texturing
// off, pixel transfer neutral, tightly defined pack layout for read-backs.
void resetWindowState() {
    for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING,
                       GL_LOGIC_OP, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D}) {
        glDisable(cap);
    }
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE}) {
        glPixelTransferf(scale, 1.0f);
    }
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS}) {
        glPixelTransferf(bias, 0.0f);
    }
    // Alignment 4 with no row length or skips: read-backs in this context pack each row padded to
    // a multiple of 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
}

} // namespace

bool tryCreateOffscreenBuffer(RenderTarget& target, int32_t width, int32_t height) {
    if (platformCurrentSurface() == nullptr) {
        std::fprintf(stderr, "Offscreen buffer: no window context is current\n");
        return false;
    }
    OffscreenFormat format;
    format.width = width;
    format.height = height;
    const char* error = "";
    PlatformOffscreen* offscreen = platformCreateOffscreen(format, &error);
    if (offscreen == nullptr) {
        std::fprintf(stderr, "Offscreen buffer: %s\n", error);
        return false;
    }
    // The record is written only after creation succeeded, so a failure returns with the target
    // untouched.
    target.pbufferHandle = offscreen;
    target.bufferDC = platformOffscreenSurface(offscreen);
    target.bufferRC = platformOffscreenContext(offscreen);
    target.windowDC = platformCurrentSurface();
    target.windowRC = platformCurrentGlContext();
    resetWindowState();
    return true;
}

void createOffscreenBuffer(RenderTarget& target) {
    // Uses the default 800 x 600 storage size.
    if (!tryCreateOffscreenBuffer(target)) {
        endProcess(0);
    }
}

void initSharedRenderTarget(DemoContext&) {
    createOffscreenBuffer(renderTarget);
    sceneTable.target = &renderTarget;
}

void selectOffscreenBuffer(const RenderTarget& target) {
    platformMakeGlCurrent(target.bufferDC, target.bufferRC);
}

void loadScenePerspective(const DemoContext& ctx) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio is fixed at 1 whatever the viewport, so a non-square viewport stretches the
    // image; fovAdjust shifts the 75-degree field of view.
    gluPerspective(75.0 + ctx.fovAdjust, 1.0, ctx.nearPlane, ctx.farPlane);
}

void restoreWindowProjection(DemoContext& ctx, const RenderTarget& target) {
    platformMakeGlCurrent(target.windowDC, target.windowRC);
    loadScenePerspective(ctx);
    // Left in modelview mode, so the caller's later matrix calls act on the modelview.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

uint32_t textureNameOf(const DemoContext& ctx, int32_t slot) {
    // Summed in 64 bits so that base plus slot cannot overflow before the bounds check; e.g. base
    // 10 and slot -11 give -1, which returns 0.
    const int64_t index = static_cast<int64_t>(ctx.textureBase) + slot;
    if (index < 0 || index >= static_cast<int64_t>(ctx.textureNames.size())) {
        return 0;
    }
    return ctx.textureNames[static_cast<size_t>(index)];
}

void bindTexture(DemoContext& ctx, int32_t slot) {
    glBindTexture(GL_TEXTURE_2D, textureNameOf(ctx, slot));
}

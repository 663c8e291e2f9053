// The offscreen buffer every scene renders its 3D content into: a colour, depth and stencil target
// with a GL context of its own that shares textures and programs with the window's, and the switch
// back to the window.
//
// The system's buffer is 1024 x 1024, but every pass draws into and copies from its lower-left
// 800 x 600 at most (the scene pass and its screen copies at 800 x 600, glow steps at 128 x 128,
// depth passes at 32 or 512), so its storage is 800 x 600: the rasteriser then clears and bins
// only what is read. A pass that needs more asks for a larger buffer here.
#pragma once

#include <cstdint>

struct DemoContext;
struct PlatformGlContext;
struct PlatformOffscreen;
struct PlatformSurface;

constexpr int32_t kOffscreenSize = 1024; // the system's nominal buffer size
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
constexpr int32_t kOffscreenStorageWidth = kScreenWidth;
constexpr int32_t kOffscreenStorageHeight = kScreenHeight;

struct RenderTarget {
    PlatformSurface* bufferDC = nullptr;   // what the offscreen context draws on
    PlatformGlContext* bufferRC = nullptr; // the offscreen context (framebuffer object bound)
    PlatformSurface* windowDC = nullptr;   // the window, current when the record was filled
    PlatformGlContext* windowRC = nullptr; // the window's context
    PlatformOffscreen* pbufferHandle = nullptr;
};

// The one render target of the presentation, handed to every scene render.
extern RenderTarget renderTarget;

// Run once at start-up with the window's context current: creates the offscreen buffer, fills
// the record and resets the window context's state. A failure ends the process with status 0
// (the reason goes to stderr).
void createOffscreenBuffer(RenderTarget& target);
// The same without ending the process: false (and the record untouched) on failure. Benchmarks
// and tests ask for other storage sizes (the nominal 1024 x 1024) to compare.
bool tryCreateOffscreenBuffer(RenderTarget& target, int32_t width = kOffscreenStorageWidth,
                              int32_t height = kOffscreenStorageHeight);

// Start-up: the global render target, made known to the scene table.
void initSharedRenderTarget(DemoContext& ctx);

// Makes the offscreen context current (what the passes do before drawing into it).
void selectOffscreenBuffer(const RenderTarget& target);
// Makes the window current; projection := the scene perspective, modelview := identity.
void restoreWindowProjection(DemoContext& ctx, const RenderTarget& target);
// projection := identity, then gluPerspective(75 + fovAdjust, 1, nearPlane, farPlane).
void loadScenePerspective(const DemoContext& ctx);

// The GL name in a texture slot; 0 for a slot never filled or outside the table.
uint32_t textureNameOf(const DemoContext& ctx, int32_t slot);
// Binds the slot's texture to GL_TEXTURE_2D.
void bindTexture(DemoContext& ctx, int32_t slot);

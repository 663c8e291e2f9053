// The offscreen buffer's platform half: a second GL context that shares textures and programs
// with the window's, made current on the same window surface, with one framebuffer object bound
// for its whole life. Its draw state (viewport, matrices, enables, bound programs) is its own.
//
// Surfaces and contexts are opaque here so that code above the platform never sees SDL.
#pragma once

struct PlatformSurface;   // something a GL context draws on (the window)
struct PlatformGlContext; // a GL rendering context
struct PlatformOffscreen; // the second context with its framebuffer object

struct OffscreenFormat {
    int width = 1024;
    int height = 1024;
    int colourBits = 32;
    int depthBits = 24;
    int stencilBits = 8;
};

// What is current on this thread; null when nothing is.
PlatformSurface* platformCurrentSurface();
PlatformGlContext* platformCurrentGlContext();

// Creates the shared context on the current surface, gives it its framebuffer object and makes
// the previous context current again. Null (with the reason in `error`) when no context is
// current, the context cannot be made or the framebuffer is incomplete.
PlatformOffscreen* platformCreateOffscreen(const OffscreenFormat& format, const char** error);
PlatformSurface* platformOffscreenSurface(const PlatformOffscreen* offscreen);
PlatformGlContext* platformOffscreenContext(const PlatformOffscreen* offscreen);

// Makes the context current on the surface. Switching flushes the outgoing context first, so
// that copies it made into shared textures are complete when the other context reads them.
// Selecting what is already current costs nothing.
bool platformMakeGlCurrent(PlatformSurface* surface, PlatformGlContext* context);

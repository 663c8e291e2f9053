/*
 * Builds the offscreen buffer's platform half with SDL and GL. platformCreateOffscreen makes a
 * second context that shares objects with the current one on the same window, builds a
 * renderbuffer-backed framebuffer object in it, then makes the previous context current again. The
 * opaque PlatformSurface and PlatformGlContext pointers are the SDL window and context cast with
 * reinterpret_cast, so the accessors and platformMakeGlCurrent convert back without any lookup.
 * The framebuffer object stays bound in the offscreen context because nothing here unbinds it.
 */
#include "platform/offscreen.h"

#include "platform/platform.h"

#include <epoxy/gl.h>

#include <SDL.h>

// Holds the window taken from the current context, plus the context and GL object names made for
// it. The GL names stay 0 until attachFramebuffer fills them.
struct PlatformOffscreen {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
};

namespace {

SDL_Window* asWindow(PlatformSurface* surface) {
    return reinterpret_cast<SDL_Window*>(surface);
}

SDL_GLContext asContext(PlatformGlContext* context) {
    return reinterpret_cast<SDL_GLContext>(context);
}

// More than 16 bits asks for 8 bits per channel with alpha. 16 or fewer gives the packed 5-6-5
// format, e.g. colourBits 16 yields GL_RGB565.
GLenum colourFormat(int colourBits) {
    return colourBits > 16 ? GL_RGBA8 : GL_RGB565;
}

// Any stencil forces the packed 24/8 format whatever depthBits says, e.g. depth 16 with stencil 8
// still yields GL_DEPTH24_STENCIL8.
GLenum depthStencilFormat(int depthBits, int stencilBits) {
    if (stencilBits > 0) {
        return GL_DEPTH24_STENCIL8;
    }
    return depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
}

// Runs on the new context: builds the framebuffer object and leaves it bound for drawing and
// reading. False when the driver calls it incomplete.
bool attachFramebuffer(PlatformOffscreen& offscreen, const OffscreenFormat& format) {
    glGenRenderbuffers(1, &offscreen.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, offscreen.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, colourFormat(format.colourBits), format.width,
                          format.height);
    glGenRenderbuffers(1, &offscreen.depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, offscreen.depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat(format.depthBits, format.stencilBits),
                          format.width, format.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &offscreen.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              offscreen.colour);
    // Must agree with depthStencilFormat: the combined format goes on the combined attachment
    // point and a depth-only format on the depth point.
    const GLenum depthAttachment =
        format.stencilBits > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER,
                              offscreen.depthStencil);
    // Draw and read buffers belong to the bound framebuffer. Pointing both at its only colour
    // attachment sends drawing and glReadPixels-style reads to the colour renderbuffer.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace

PlatformSurface* platformCurrentSurface() {
    return reinterpret_cast<PlatformSurface*>(SDL_GL_GetCurrentWindow());
}

PlatformGlContext* platformCurrentGlContext() {
    return reinterpret_cast<PlatformGlContext*>(SDL_GL_GetCurrentContext());
}

PlatformOffscreen* platformCreateOffscreen(const OffscreenFormat& format, const char** error) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // Both are required: the new context is created on this window and shares with this context.
    if (window == nullptr || previous == nullptr) {
        *error = "no GL context is current";
        return nullptr;
    }
    if (platformFaults().failCreateOffscreen) {
        *error = "refused (forced failure)";
        return nullptr;
    }
    // The passes draw with fixed-function GL as well as programs.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // SDL shares with whatever context is current at creation. The flag is cleared straight after,
    // so contexts created later do not share unless they ask.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window); // becomes current
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (context == nullptr) {
        *error = SDL_GetError();
        // Each exit, failing or not, makes the caller's context current again, so the caller never
        // finds a different context current.
        SDL_GL_MakeCurrent(window, previous);
        return nullptr;
    }
    auto* offscreen = new PlatformOffscreen;
    offscreen->window = window;
    offscreen->context = context;
    if (!attachFramebuffer(*offscreen, format)) {
        *error = "the offscreen framebuffer is incomplete";
        SDL_GL_MakeCurrent(window, previous);
        SDL_GL_DeleteContext(context);
        delete offscreen;
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, previous);
    return offscreen;
}

PlatformSurface* platformOffscreenSurface(const PlatformOffscreen* offscreen) {
    return reinterpret_cast<PlatformSurface*>(offscreen->window);
}

PlatformGlContext* platformOffscreenContext(const PlatformOffscreen* offscreen) {
    return reinterpret_cast<PlatformGlContext*>(offscreen->context);
}

bool platformMakeGlCurrent(PlatformSurface* surface, PlatformGlContext* context) {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    // Returns early only when both the context and the window match, so the same context on
    // another surface still switches.
    if (current == asContext(context) && SDL_GL_GetCurrentWindow() == asWindow(surface)) {
        return true;
    }
    if (current != nullptr) {
        glFlush();
    }
    return SDL_GL_MakeCurrent(asWindow(surface), asContext(context)) == 0;
}

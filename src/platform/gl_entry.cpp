/*
 * Forwards each extension entry point through a function pointer that SDL looks up by name on the
 * first call made while a GL context is current. `resolve` keeps a found pointer in one
 * process-wide slot per function, so a pointer found under one context is reused under every later
 * one. A slot left empty by a failed lookup is tried again on the next call. While no pointer is
 * known, the void wrappers do nothing and the others return 0 or null.
 */
#include "platform/gl_entry.h"

#include <SDL.h>

namespace {

// Looks a function up only while a GL context is current: before that no address can be trusted.
void* lookUp(const char* name) {
    if (SDL_GL_GetCurrentContext() == nullptr) {
        return nullptr;
    }
    return SDL_GL_GetProcAddress(name);
}

// One lazily filled slot per entry point; a failed lookup leaves it empty for the next call.
template <typename Fn> Fn resolve(Fn& slot, const char* name) {
    // Only an empty slot triggers a lookup; once filled, a slot is never looked up again.
    if (slot == nullptr) {
        slot = reinterpret_cast<Fn>(lookUp(name));
    }
    return slot;
}

using ActiveTextureFn = void (*)(GLenum);
using PointParameterfFn = void (*)(GLenum, GLfloat);
using PointParameterfvFn = void (*)(GLenum, const GLfloat*);
using ChoosePixelFormatFn = int (*)(void*, const int*, const float*, unsigned, int*, unsigned*);
using CreatePbufferFn = void* (*)(void*, int, int, int, const int*);
using GetPbufferDcFn = void* (*)(void*);

// All slots start empty, so the first call of each wrapper does the lookup.
ActiveTextureFn activeTextureSlot = nullptr;
ActiveTextureFn clientActiveTextureSlot = nullptr;
PointParameterfFn pointParameterfSlot = nullptr;
PointParameterfvFn pointParameterfvSlot = nullptr;
ChoosePixelFormatFn choosePixelFormatSlot = nullptr;
CreatePbufferFn createPbufferSlot = nullptr;
GetPbufferDcFn getPbufferDcSlot = nullptr;

} // namespace

namespace ext {

void glActiveTextureARB(GLenum texture) {
    if (auto fn = resolve(activeTextureSlot, "glActiveTextureARB")) {
        fn(texture);
    }
}

void glClientActiveTextureARB(GLenum texture) {
    if (auto fn = resolve(clientActiveTextureSlot, "glClientActiveTextureARB")) {
        fn(texture);
    }
}

void glPointParameterfARB(GLenum pname, GLfloat param) {
    if (auto fn = resolve(pointParameterfSlot, "glPointParameterfARB")) {
        fn(pname, param);
    }
}

void glPointParameterfvARB(GLenum pname, const GLfloat* params) {
    if (auto fn = resolve(pointParameterfvSlot, "glPointParameterfvARB")) {
        fn(pname, params);
    }
}

// Returns 0 without touching `formats` or `formatCount` when the function cannot be found, so
// callers must check the return value before reading either.
int wglChoosePixelFormatARB(void* dc, const int* intAttributes, const float* floatAttributes,
                            unsigned maxFormats, int* formats, unsigned* formatCount) {
    if (auto fn = resolve(choosePixelFormatSlot, "wglChoosePixelFormatARB")) {
        return fn(dc, intAttributes, floatAttributes, maxFormats, formats, formatCount);
    }
    return 0;
}

// A null result means no pbuffer; `wglGetPbufferDCARB` then also returns null for it.
void* wglCreatePbufferARB(void* dc, int pixelFormat, int width, int height, const int* attributes) {
    if (auto fn = resolve(createPbufferSlot, "wglCreatePbufferARB")) {
        return fn(dc, pixelFormat, width, height, attributes);
    }
    return nullptr;
}

void* wglGetPbufferDCARB(void* pbuffer) {
    if (auto fn = resolve(getPbufferDcSlot, "wglGetPbufferDCARB")) {
        return fn(pbuffer);
    }
    return nullptr;
}

} // namespace ext

// OpenGL entry points beyond version 1.1, fetched by name from the driver on their first call.
// A function the driver lacks makes every call a no-op that returns 0; the next call tries the
// lookup again, so a call made before any GL context exists does not poison the slot.
#pragma once

#include <GL/gl.h>

namespace ext {

void glActiveTextureARB(GLenum texture);
void glClientActiveTextureARB(GLenum texture);
void glPointParameterfARB(GLenum pname, GLfloat param);
void glPointParameterfvARB(GLenum pname, const GLfloat* params);

// Pixel-format and pbuffer functions of the original window-system binding. The offscreen buffer
// here is a framebuffer object, so no current driver offers them; they resolve to 0 and are kept
// for callers written against the full table.
int wglChoosePixelFormatARB(void* dc, const int* intAttributes, const float* floatAttributes,
                            unsigned maxFormats, int* formats, unsigned* formatCount);
void* wglCreatePbufferARB(void* dc, int pixelFormat, int width, int height, const int* attributes);
void* wglGetPbufferDCARB(void* pbuffer);

} // namespace ext

#include "platform/frame_readback.h"

#include <epoxy/gl.h>

void readBackFrame(int width, int height, uint8_t* rgb) {
    GLint packAlignment = 4;
    GLint readBuffer = GL_BACK;
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    // The window's picture, even if a render target is still bound for reading.
    if (readFramebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1); // rows of any width, tightly packed
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glReadBuffer(GLenum(readBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (readFramebuffer != 0)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
}

unsigned takeGlError() {
    return glGetError();
}

#include "render/pipeline_savings.h"

#include <GL/gl.h>

PipelineSavings pipelineSavings;
PassObserver passObserver = nullptr;

uint32_t depthClearBits() {
    return pipelineSavings.clearStencilWithDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                                                 : GL_DEPTH_BUFFER_BIT;
}

void clearLowerLeft(uint32_t bits, int32_t width, int32_t height) {
    const GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glScissor(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    glClear(bits);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissorWasOn) {
        glDisable(GL_SCISSOR_TEST);
    }
}

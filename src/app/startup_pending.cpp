// Start-up steps whose owners are not built yet. Each is replaced by the real routine when its
// part of the system lands.
#include "app/startup.h"

#include "framework/demo_context.h"

// Texture base 0 and the shared film-grain texture (the camera marks are emptied by initDemo).
void loadSharedTextures(DemoContext& ctx) {
    ctx.textureBase = 0;
    ctx.loadFilmTexture();
}
